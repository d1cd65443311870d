// The program on a small volume that fills up, as a user meets it on a
// nearly full USB stick or drive: the exe and a hand-edited INI on a volume
// of its own (the bench mounts it for the test), the volume filled to its
// last byte, 确定 with a moved slider, also while another program goes on
// writing to the volume. A box says that the disk is full, the INI stays
// byte for byte what it was, and once there is room again the next start
// runs on the file's values; so too where there is room for a copy of the
// file but not for what the profile writer makes of it. A first start on a full volume leaves no
// half-written INI for the next start to take for the user's, nor, where the INI is a link to a
// file that is not there yet, an empty file at the link's target.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/bench_requests.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kCaption = "Quillfinch";
constexpr const char* kVolumeSize = "512k";  // the exe, the INI and room to spare, before it is filled
const std::string kDiskFull = "磁盘已满";
const std::string kCodeOfAFullDisk = "（Windows 错误代码 112）";

struct VolumeCase {
  const char* name;
  bool anotherWriter;  // another program writes to the volume during 确定
  DWORD roomLeft;      // bytes left free before 确定
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

// Room for a copy of the file as it is, but not for the CR LF that Wine's
// profile writer gives each of its lines: the writer truncates the copy,
// writes what fits and reports success.
constexpr DWORD kRoomForTheCopyAlone = 8192;

const VolumeCase kVolumeCases[] = {
    {"Full", false, 0},
    {"FullWhileAnotherProgramWrites", true, 0},
    {"RoomForTheFileNotForItsGrowth", false, kRoomForTheCopyAlone},
};

// A copy of the program in a folder that is a small volume of its own.
class SmallVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::BenchAnswers()) GTEST_SKIP() << "needs a test bench that mounts a small volume (tools/testbench)";
    e2e::DeleteRunValue();
    m_program = std::make_unique<e2e::ProgramUnderTest>(e2e::TestFolderName());
    m_volume = std::make_unique<e2e::SmallVolume>(m_program->Folder(), kVolumeSize);
    ASSERT_TRUE(m_volume->Mounted()) << m_volume->Why();
    // The volume hides what the folder held.
    ASSERT_TRUE(CopyFileA(e2e::BuiltExePath().c_str(), m_program->ExePath().c_str(), FALSE));
  }
  void TearDown() override {
    // The program first: its exe lies on the volume.
    m_program.reset();
    m_volume.reset();
    e2e::DeleteRunValue();
  }

  std::string Filler() const { return m_program->Folder() + "\\filler"; }
  std::string Copy() const { return m_program->Folder() + "\\Quillfinch.in~"; }

  void FillTheVolume(DWORD roomLeft = 0) const {
    ASSERT_TRUE(e2e::FillVolume(Filler()));
    ASSERT_EQ(e2e::FreeBytes(m_program->Folder()), 0u) << "the volume is not full";
    if (roomLeft == 0) return;
    ASSERT_TRUE(e2e::ShortenFile(Filler(), roomLeft));
    ASSERT_EQ(e2e::FreeBytes(m_program->Folder()), roomLeft);
  }

  std::unique_ptr<e2e::ProgramUnderTest> m_program;
  std::unique_ptr<e2e::SmallVolume> m_volume;
};

class FullVolumeE2E : public SmallVolumeTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FullVolumeE2E, OkOnAFullVolumeSaysTheDiskIsFullAndLeavesTheIniByteForByte) {
  const std::string before = test_support::HandEditedIni();
  HWND overlay = soak::StartAndWaitUntilRunning(*m_program, before);
  ASSERT_NE(overlay, nullptr);
  ASSERT_NO_FATAL_FAILURE(FillTheVolume(GetParam().roomLeft));
  ASSERT_GT(before.size(), GetParam().roomLeft / 2) << "the file must not fit twice";

  HWND settings = e2e::OpenSettingsByCommand(*m_program, overlay);
  ASSERT_NE(settings, nullptr);
  const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
  ASSERT_EQ(sliders.size(), 2u);
  ASSERT_EQ(e2e::PageSlider(sliders[0], 1), 104);
  std::unique_ptr<e2e::VolumeWriter> writer;
  if (GetParam().anotherWriter) writer = std::make_unique<e2e::VolumeWriter>(m_program->Folder() + "\\writer");
  // Posted: the box stands inside the click's handling.
  ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));

  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(m_program->Pid(), kCaption);
  ASSERT_NE(box.window, nullptr) << "确定 on a full volume said nothing";
  if (writer) {
    EXPECT_GT(writer->Attempts(), 0) << "the other program did not write during 确定";
    writer.reset();
  }
  EXPECT_NE(box.text.find(kDiskFull), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(kCodeOfAFullDisk), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(m_program->IniPath()), std::string::npos) << box.text;
  EXPECT_FALSE(IsWindowEnabled(settings)) << "the settings window can be used while the box stands";
  const std::string after = e2e::ReadFileBytes(m_program->IniPath());
  EXPECT_TRUE(after == before) << "the INI holds " << after.size() << " bytes of " << before.size();
  EXPECT_FALSE(e2e::FileExists(Copy())) << "the save's copy stayed";
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); }));
  EXPECT_EQ(e2e::FindMessageBox(m_program->Pid(), kCaption).window, nullptr) << "told twice";
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(*m_program, overlay));
  EXPECT_TRUE(e2e::ReadFileBytes(m_program->IniPath()) == before) << "the INI changed at the end";

  // Room again: the next start runs on what the file holds.
  ASSERT_TRUE(DeleteFileA(Filler().c_str()));
  DeleteFileA((m_program->Folder() + "\\writer").c_str());
  overlay = soak::StartOnTheIniAsItIs(*m_program);
  ASSERT_NE(overlay, nullptr);
  settings = e2e::OpenSettingsByCommand(*m_program, overlay);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离x)), "99 像素");
  EXPECT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离y)),
            std::to_string(test_support::kHandEditedY) + " 像素");
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(*m_program, overlay));
}

INSTANTIATE_TEST_SUITE_P(SmallVolume, FullVolumeE2E, ::testing::ValuesIn(kVolumeCases),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// A first start on the full volume, the INI missing, or a link to a file
// that is not there yet (made by the bench, in a folder of the volume).
struct FirstStartCase {
  const char* name;
  bool throughALink;
};

void PrintTo(const FirstStartCase& c, std::ostream* out) { *out << c.name; }

const FirstStartCase kFirstStartCases[] = {{"NoIni", false}, {"ALinkToAMissingIni", true}};

class FirstStartOnAFullVolumeE2E : public SmallVolumeTest, public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStartOnAFullVolumeE2E, LeavesNoHalfWrittenIniAndSaysWhy) {
  const std::string synced = m_program->Folder() + "\\synced";
  std::vector<std::string> entries = {"Quillfinch.exe", "filler"};
  if (GetParam().throughALink) {
    ASSERT_TRUE(CreateDirectoryA(synced.c_str(), nullptr));
    std::string why;
    ASSERT_TRUE(e2e::MakeSymbolicLink(m_program->IniPath(), synced + "\\Quillfinch.ini", &why)) << why;
    entries.push_back("synced");
  }
  ASSERT_NO_FATAL_FAILURE(FillTheVolume());
  ASSERT_TRUE(m_program->Start());
  HWND settings = e2e::WaitForSettingsWindow(*m_program);
  ASSERT_NE(settings, nullptr) << "no first-run window";
  ASSERT_TRUE(e2e::PressSettingsOk(settings));

  // One box for the start, once the guard has let it go on.
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(m_program->Pid(), kCaption);
  ASSERT_NE(box.window, nullptr) << "the first start on a full volume said nothing";
  EXPECT_NE(box.text.find(kDiskFull), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(kCodeOfAFullDisk), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(m_program->IniPath()), std::string::npos) << box.text;
  e2e::PressOk(box.window);
  HWND overlay = m_program->WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); }));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(*m_program, overlay));
  EXPECT_EQ(e2e::FolderEntries(m_program->Folder()), entries) << "a half-written INI or the save's copy was left";
  if (GetParam().throughALink) {
    const std::vector<std::string> targets = e2e::FolderEntries(synced);
    EXPECT_TRUE(targets.empty()) << "an empty file was left at the link's target: " << targets.front();
    EXPECT_EQ(e2e::WhatStandsAt(m_program->IniPath()).compare(0, 8, "symlink "), 0) << "the link was replaced";
  }

  // With room, the next start is a first run again and writes the file whole.
  ASSERT_TRUE(DeleteFileA(Filler().c_str()));
  ASSERT_TRUE(m_program->Start());
  settings = e2e::WaitForSettingsWindow(*m_program);
  ASSERT_NE(settings, nullptr) << "the next start took a file for the user's INI";
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  overlay = m_program->WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); }));
  EXPECT_EQ(e2e::FindMessageBox(m_program->Pid(), kCaption).window, nullptr);
  const std::string ini = e2e::ReadFileBytes(m_program->IniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger()))) << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "YTriggerDistance=" + std::to_string(e2e::DefaultYTrigger()))) << ini;
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(*m_program, overlay));
}

INSTANTIATE_TEST_SUITE_P(SmallVolume, FirstStartOnAFullVolumeE2E, ::testing::ValuesIn(kFirstStartCases),
                         [](const ::testing::TestParamInfo<FirstStartCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
