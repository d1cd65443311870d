// A first start whose settings window the user closes with the close button
// of its caption: start-up goes on as it does after 确定, the icon appears,
// the INI written at the start stays, and the next start is no first run.
#include <gtest/gtest.h>

#include <windows.h>

#include "settings/settings_window.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

DWORD_PTR HitTest(HWND window, POINT p) {
  DWORD_PTR hit = HTNOWHERE;
  SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y), SMTO_ABORTIFHUNG, 5000, &hit);
  return hit;
}

// The middle of the caption's close button, where the window itself says
// its close button is: along the middle of the title bar from its right end.
bool CloseButtonOf(HWND window, POINT* centre) {
  TITLEBARINFO bar{};
  bar.cbSize = sizeof(bar);
  if (!GetTitleBarInfo(window, &bar)) return false;
  const LONG y = (bar.rcTitleBar.top + bar.rcTitleBar.bottom) / 2;
  LONG right = -1;
  for (LONG x = bar.rcTitleBar.right; x > bar.rcTitleBar.left; --x) {
    const bool close = HitTest(window, {x, y}) == HTCLOSE;
    if (close && right < 0) right = x;
    if (!close && right >= 0) {
      *centre = POINT{(x + 1 + right) / 2, y};
      return true;
    }
  }
  return false;
}

TEST(FirstRunCloseButtonTest, ClosingTheWindowAddsTheIconKeepsTheIniAndTheNextStartShowsNoWindow) {
  e2e::DeleteRunValue();
  ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
  ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_FALSE(e2e::FileExists(program.IniPath()));
  ASSERT_TRUE(program.Start());
  HWND settings = e2e::WaitForSettingsWindow(program);
  ASSERT_NE(settings, nullptr) << "a first start showed no settings window";
  HWND overlay = program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "an icon while the first-run window is open";

  POINT close{};
  ASSERT_TRUE(CloseButtonOf(settings, &close)) << "no close button found in the caption";
  e2e::ClickAt(close.x, close.y, e2e::Button::Left);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); })) << "the close button did not close the window";
  e2e::ParkPointer();

  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "no icon after the window was closed";
  EXPECT_TRUE(e2e::WaitForTrayIconCount(1));
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(e2e::FileExists(program.IniPath())) << "no INI after the first run";
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(program, overlay));
  EXPECT_TRUE(e2e::FileExists(program.IniPath())) << "the INI went with the program";

  // The icon is the last step of start-up, after the place where a first
  // run waits in its window: once it is there, no window showed.
  ASSERT_TRUE(program.Start());
  overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "the second start added no icon";
  EXPECT_EQ(program.FindWindowOfClass(kSettingsWindowClass), nullptr) << "the second start is a first run again";
  soak::CloseAndExpectCleanEnd(program, overlay);
}

}  // namespace
