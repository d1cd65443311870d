// "退出" chosen while a shake keeps the magnifier shown: the program ends at
// once with exit code 0, without waiting for the magnifier's worker (which
// would run on as long as the hand does), and leaves no icon and no window.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

// In the middle of the screen, clear of the menu at the bottom right; each
// further than 100 pixels from every other on x or on y.
const std::vector<POINT> kStrokes = {{600, 300}, {900, 500}, {600, 700}, {900, 300}, {600, 500}, {900, 700}};

TEST(ExitWhileShownTest, ExitFromTheTrayMenuEndsAtOnceWithCode0AndLeavesNothing) {
  e2e::DeleteRunValue();
  ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
  ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::IniText(0, 100, 100));
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitForTrayIconCount(1));
  const DWORD threadsHidden = e2e::ThreadsOf(program.Pid());

  // The menu first: the right click takes the pointer to the icon. The
  // shake detector goes on ticking inside the menu's loop.
  HWND popup = e2e::OpenTrayMenu(program.Pid(), e2e::TrayIconsDrawn().front());
  ASSERT_NE(popup, nullptr) << "no menu from the icon";
  e2e::Shaker shake(kStrokes);
  shake.Start();
  ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(overlay) != FALSE; })) << "the shake did not show the overlay";
  EXPECT_GT(e2e::ThreadsOf(program.Pid()), threadsHidden) << "no worker while the magnifier shows";
  ASSERT_NE(e2e::PopupMenuOf(program.Pid()), nullptr) << "the menu closed during the shake";
  ASSERT_TRUE(IsWindowVisible(overlay));

  // Posted messages come before the pointer's, so the moves do not get
  // between the keys.
  e2e::ChooseInMenu(popup, TrayCommand::Exit);
  // The hand goes on: a program that waited for the worker would not end.
  DWORD code = 1234;
  const bool ended = program.WaitForExit(&code);
  const bool stillShown = IsWindowVisible(overlay) != FALSE;
  shake.Stop();
  ASSERT_TRUE(ended) << "the program runs on after 退出" << (stillShown ? ", its overlay still shown" : "");
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "the icon outlived the program";
  EXPECT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon is still drawn";
  EXPECT_TRUE(e2e::AllTopLevelWindowsOf(program.Pid()).empty()) << "a window of the program is left";
}

}  // namespace
