// An INI that is a link, as a user who keeps the settings in a synced
// folder makes it: a symbolic link (made on the bench's Linux side, as
// mklink or ln -s would) into another folder, a symbolic link to a file
// that is not there yet, and a hard link (CreateHardLinkW, which this Wine
// makes for real). 确定 saves into the file the name leads to: a symbolic
// link stays a link and its target holds the value, a link to a missing
// file gets its target made on the first start, both names of a hard link
// hold the value and stay one file; no copy of the save stays beside
// either name.
#include <gtest/gtest.h>

#include <windows.h>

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

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

enum class Link { Symbolic, Hard };

struct LinkCase {
  const char* name;
  Link link;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase kLinkCases[] = {{"SymbolicLinkIntoAnotherFolder", Link::Symbolic}, {"HardLink", Link::Hard}};

class LinkedIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::BenchAnswers()) GTEST_SKIP() << "needs a test bench that makes symbolic links (tools/testbench)";
    e2e::DeleteRunValue();
    ASSERT_TRUE(CreateDirectoryA(Synced().c_str(), nullptr)) << Synced();
  }
  void TearDown() override { e2e::DeleteRunValue(); }

  std::string Synced() const { return m_program.Folder() + "\\synced"; }
  std::string Target() const { return Synced() + "\\Quillfinch.ini"; }

  // 确定 with the X slider a page further; the value it saves.
  int OkWithXMoved(HWND overlay) {
    HWND settings = e2e::OpenSettingsByCommand(m_program, overlay);
    if (!settings) return 0;
    const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
    if (sliders.size() != 2) return 0;
    const int x = e2e::PageSlider(sliders[0], 1);
    return e2e::PressSettingsOk(settings) ? x : 0;
  }

  // Nothing of a save stays in either folder.
  void ExpectNoCopyLeft(const std::vector<std::string>& programFolder) const {
    EXPECT_EQ(e2e::FolderEntries(m_program.Folder()), programFolder);
    EXPECT_EQ(e2e::FolderEntries(Synced()), std::vector<std::string>{"Quillfinch.ini"});
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
};

class LinkedIniE2E : public LinkedIniTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedIniE2E, OkSavesIntoTheFileTheNameLeadsToAndTheLinkStays) {
  const std::string before = e2e::IniText(0, 300, 150);
  std::string why;
  if (GetParam().link == Link::Symbolic) {
    ASSERT_TRUE(e2e::WriteFileBytes(Target(), before));
    ASSERT_TRUE(e2e::MakeSymbolicLink(m_program.IniPath(), Target(), &why)) << why;
  } else {
    m_program.WriteIni(before);
    ASSERT_TRUE(CreateHardLinkA(Target().c_str(), m_program.IniPath().c_str(), nullptr)) << GetLastError();
    ASSERT_EQ(e2e::HardLinksOf(m_program.IniPath()), 2u);
  }
  HWND overlay = soak::StartOnTheIniAsItIs(m_program);
  ASSERT_NE(overlay, nullptr);

  const int x = OkWithXMoved(overlay);
  ASSERT_EQ(x, 305) << "the start did not read the file through the link, or 确定 did not close the window";
  EXPECT_EQ(e2e::FindMessageBox(m_program.Pid(), kCaption).window, nullptr) << "the save was refused";
  const std::string saved = "XTriggerDistance=" + std::to_string(x);
  EXPECT_TRUE(e2e::HasIniLine(e2e::ReadFileBytes(Target()), saved)) << "the link's target kept the old value";
  if (GetParam().link == Link::Symbolic) {
    const std::string what = e2e::WhatStandsAt(m_program.IniPath());
    EXPECT_EQ(what.compare(0, 8, "symlink "), 0) << "the link was replaced: " << what;
    EXPECT_TRUE(EndsWith(what, "\\synced\\Quillfinch.ini")) << what;
  } else {
    EXPECT_TRUE(e2e::HasIniLine(e2e::ReadFileBytes(m_program.IniPath()), saved));
    EXPECT_EQ(e2e::HardLinksOf(m_program.IniPath()), 2u) << "the INI is no longer one file with the other name";
  }
  ExpectNoCopyLeft({"Quillfinch.exe", "Quillfinch.ini", "synced"});
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, overlay));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedIniE2E, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

using LinkToAMissingIniE2E = LinkedIniTest;

TEST_F(LinkToAMissingIniE2E, TheFirstStartMakesTheLinksTargetAndTheNextStartReadsIt) {
  std::string why;
  ASSERT_TRUE(e2e::MakeSymbolicLink(m_program.IniPath(), Target(), &why)) << why;
  ASSERT_TRUE(m_program.Start());
  HWND settings = e2e::WaitForSettingsWindow(m_program);
  ASSERT_NE(settings, nullptr) << "no first-run window";
  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  HWND overlay = m_program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); }));
  EXPECT_EQ(e2e::FindMessageBox(m_program.Pid(), kCaption).window, nullptr) << "the first start's save was refused";
  const std::string what = e2e::WhatStandsAt(m_program.IniPath());
  EXPECT_EQ(what.compare(0, 8, "symlink "), 0) << "the link was replaced: " << what;
  const std::string target = e2e::ReadFileBytes(Target());
  EXPECT_TRUE(e2e::HasIniLine(target, "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger()))) << target;
  ExpectNoCopyLeft({"Quillfinch.exe", "Quillfinch.ini", "synced"});
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, overlay));

  // The file is there now: the next start is no first run and reads it.
  overlay = soak::StartOnTheIniAsItIs(m_program);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(e2e::VisibleSettingsWindow(m_program), nullptr) << "the next start took itself for a first run";
  EXPECT_EQ(OkWithXMoved(overlay), e2e::DefaultXTrigger() + 5);
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, overlay));
}

}  // namespace
