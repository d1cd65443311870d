// 确定 beside a program that looks at every file just made or changed in the
// program's folder for a moment, as a virus scanner or a sync client does
// (qf_scanner.exe, shared for reading and writing, not for deleting): it
// holds the save's copy and the INI that took its place, so that a rename
// or an open without sharing is refused while it looks. Five presses of
// 确定 in a row each save: the value is in the INI, no box shows, no copy
// stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/bench_requests.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/scanner_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kCaption = "Quillfinch";
constexpr int kPresses = 5;

class ScannedSaveE2E : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }
};

TEST_F(ScannedSaveE2E, FiveOksInARowBesideAScannerEachSaveTheValue) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::IniText(0, 300, 150));
  ASSERT_NE(overlay, nullptr);
  e2e::FolderScanner scanner(program.Folder());
  ASSERT_TRUE(scanner.Watching()) << "qf_scanner.exe did not start watching " << program.Folder();

  for (int press = 1; press <= kPresses; ++press) {
    SCOPED_TRACE("确定 " + std::to_string(press) + " of " + std::to_string(kPresses));
    HWND settings = e2e::OpenSettingsByCommand(program, overlay);
    ASSERT_NE(settings, nullptr);
    const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
    ASSERT_EQ(sliders.size(), 2u);
    const int x = e2e::PageSlider(sliders[0], 1);
    ASSERT_EQ(x, 300 + 5 * press);
    ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));
    // The window goes once the save is done, or stays behind its box.
    ASSERT_TRUE(e2e::WaitFor(
        [&] { return !IsWindow(settings) || e2e::FindMessageBox(program.Pid(), kCaption).window != nullptr; }));
    const e2e::MessageBoxSeen box = e2e::FindMessageBox(program.Pid(), kCaption);
    EXPECT_EQ(box.window, nullptr) << "the save was refused: " << box.text;
    if (box.window) {
      e2e::PressOk(box.window);
      ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); }));
    }
    const std::string ini = e2e::ReadFileBytes(program.IniPath());
    EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(x))) << ini;
  }
  EXPECT_GT(scanner.Stop(), 0) << "the scanner held no file: the saves met no holder";
  EXPECT_EQ(e2e::FolderEntries(program.Folder()), (std::vector<std::string>{"Quillfinch.exe", "Quillfinch.ini"}))
      << "a copy of a save stayed";
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(program, overlay));
}

}  // namespace
