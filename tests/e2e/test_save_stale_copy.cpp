// Something in the place of the save's copy, Quillfinch.in~: a read-only
// copy that a kill left (it holds a value of its own and is hidden too), or
// a directory of that name, at a first start and at a 确定. The save is
// made: a stale file goes whatever its attributes, a directory stays and
// the copy takes another name beside the INI; nothing of the stale file
// reaches the INI (neither its value nor its attributes), the INI stays
// writable, so that the next 确定 saves too, and no copy of the save stays.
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
const std::string kStaleCopy = "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=777\r\nYTriggerDistance=777\r\n";

struct InTheWay {
  const char* name;
  bool directory;   // else a read-only, hidden file
  bool firstStart;  // else at a 确定 of a later start
};

void PrintTo(const InTheWay& c, std::ostream* out) { *out << c.name; }

const InTheWay kInTheWay[] = {
    {"ReadOnlyCopyAtAFirstStart", false, true},
    {"DirectoryAtAFirstStart", true, true},
    {"ReadOnlyCopyAtOk", false, false},
    {"DirectoryAtOk", true, false},
};

class StaleCopyE2E : public soak::RunningCopyTest<InTheWay> {
 protected:
  std::string Copy() const { return m_program.Folder() + "\\Quillfinch.in~"; }

  void PutInTheWay() const {
    if (GetParam().directory) {
      ASSERT_TRUE(CreateDirectoryA(Copy().c_str(), nullptr));
      return;
    }
    ASSERT_TRUE(e2e::WriteFileBytes(Copy(), kStaleCopy));
    ASSERT_TRUE(SetFileAttributesA(Copy().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  }

  // 确定 after the X slider moved a page; the value, or 0 where a box came.
  int OkWithXMoved() {
    HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
    if (!settings) return 0;
    const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
    if (sliders.size() != 2) return 0;
    const int x = e2e::PageSlider(sliders[0], 1);
    if (!e2e::PressSettingsOk(settings)) return 0;
    return e2e::FindMessageBox(m_program.Pid(), kCaption).window ? 0 : x;
  }

  // The INI holds the value and no more attributes than a new file has.
  void ExpectSavedAndWritable(int x) const {
    const std::string ini = e2e::ReadFileBytes(m_program.IniPath());
    EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(x))) << ini;
    EXPECT_EQ(ini.find("777"), std::string::npos) << "the stale copy reached the INI: " << ini;
    const DWORD attributes = GetFileAttributesA(m_program.IniPath().c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u) << attributes;
    std::vector<std::string> expected = {"Quillfinch.exe", "Quillfinch.ini"};
    if (GetParam().directory) expected.push_back("Quillfinch.in~");
    EXPECT_EQ(e2e::FolderEntries(m_program.Folder()), expected) << "a copy of the save stayed, or the stale one";
  }
};

TEST_P(StaleCopyE2E, TheSaveIsMadeAndNothingOfTheStaleCopyReachesTheIni) {
  if (GetParam().firstStart) {
    ASSERT_NO_FATAL_FAILURE(PutInTheWay());
    ASSERT_TRUE(m_program.Start());
    HWND settings = e2e::WaitForSettingsWindow(m_program);
    ASSERT_NE(settings, nullptr) << "no first-run window";
    ASSERT_TRUE(e2e::PressSettingsOk(settings));
    m_overlay = m_program.WaitForOverlay();
    ASSERT_NE(m_overlay, nullptr);
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(m_overlay); }));
    EXPECT_EQ(e2e::FindMessageBox(m_program.Pid(), kCaption).window, nullptr) << "the first start's save was refused";
    ExpectSavedAndWritable(e2e::DefaultXTrigger());
  } else {
    ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, 300, 150)));
    // Left by a save of another copy of the program, killed meanwhile.
    ASSERT_NO_FATAL_FAILURE(PutInTheWay());
    const int x = OkWithXMoved();
    EXPECT_EQ(x, 305) << "确定 was refused";
    ExpectSavedAndWritable(305);
  }
  // The next 确定 saves as well.
  const int next = OkWithXMoved();
  EXPECT_NE(next, 0) << "the next 确定 was refused";
  ExpectSavedAndWritable(next);
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

INSTANTIATE_TEST_SUITE_P(InTheWay, StaleCopyE2E, ::testing::ValuesIn(kInTheWay),
                         [](const ::testing::TestParamInfo<InTheWay>& info) { return std::string(info.param.name); });

}  // namespace
