// The test driver and the desktop it works on, checked themselves: the hand
// shakes on while a slow condition is being looked at, the probe of the
// notification area sees an icon only while it is shown, a test does not
// meet the windows an earlier one made the shell keep, and a window another
// process leaves open at a test's end fails the test, named, and goes.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "tests/e2e/driver.h"
#include "tests/e2e/left_windows_check.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr int kTrayIconsAdded = 50;

TEST(ShakerTest, StrokesGoOnWhileAConditionIsBeingEvaluated) {
  e2e::Shaker shake(e2e::PlacesInARow(e2e::ScreenCentre(), 100, 5));
  int evaluations = 0;
  // A condition that takes as long as it takes three strokes to come: a
  // hand that strokes only between evaluations never gets there.
  const bool held = shake.ShakeUntil(
      [&] {
        ++evaluations;
        const int before = shake.Strokes();
        return e2e::WaitFor([&] { return shake.Strokes() >= before + 3; }, 5000);
      },
      60000);
  EXPECT_TRUE(held) << "no strokes while the condition was evaluated (" << evaluations << " evaluations)";
  EXPECT_EQ(evaluations, 1);
}

// The two tests below run in this order. Wine's explorer keeps a top-level
// tooltip window for every tray icon ever added, even after it is deleted;
// everything that walks the top-level windows slows down with them.
std::size_t ShellTooltipWindows() {
  HWND taskbar = e2e::WaitForTaskbar();
  DWORD shell = 0;
  if (taskbar) GetWindowThreadProcessId(taskbar, &shell);
  return e2e::TopLevelWindowsOf(shell, TOOLTIPS_CLASSA).size();
}

TEST(TrayIconProbe, SeesAnIconOnlyWhileItIsShown) {
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = e2e::kTrayIconId;
  data.uFlags = NIF_ICON;
  data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  EXPECT_FALSE(e2e::TrayIconShown(owner, e2e::kTrayIconId));
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_TRUE(e2e::TrayIconShown(owner, e2e::kTrayIconId));
  EXPECT_FALSE(e2e::TrayIconShown(owner, e2e::kTrayIconId + 1));
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
  EXPECT_FALSE(e2e::TrayIconShown(owner, e2e::kTrayIconId));
  DestroyWindow(owner);
}

TEST(FreshDesktopTest, FiftyTrayIconsAddedAndDeletedLeaveNoIcon) {
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  for (int i = 0; i < kTrayIconsAdded; ++i) {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = owner;
    data.uID = 1000 + i;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    lstrcpynA(data.szTip, "test icon", sizeof(data.szTip));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data)) << i;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data)) << i;
  }
  EXPECT_TRUE(e2e::WaitForTrayIconCount(0));
  DestroyWindow(owner);
}

TEST(FreshDesktopTest, TheNextTestFindsNoWindowTheShellKeptForThem) {
  EXPECT_LT(ShellTooltipWindows(), static_cast<std::size_t>(kTrayIconsAdded))
      << "the desktop holds what an earlier test left";
}

// The windows at the start of the test below; EXPECT_NONFATAL_FAILURE takes
// no local variable.
std::set<HWND> g_windowsAtStart;

TEST(LeftWindowsCheck, AFolderWindowOfTheShellLeftOpenFailsTheTestNamedAndIsClosed) {
  g_windowsAtStart = e2e::TopLevelWindowsNow();
  ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "C:\\windows", nullptr, nullptr, SW_SHOWNORMAL)),
            32);
  // The shell's window: of another process, no tooltip of the taskbar's.
  HWND folder = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] {
    for (HWND window : e2e::TopLevelWindowsNow()) {
      DWORD pid = 0;
      GetWindowThreadProcessId(window, &pid);
      if (g_windowsAtStart.count(window) == 0 && IsWindowVisible(window) && pid != GetCurrentProcessId() &&
          e2e::ClassNameOf(window) != TOOLTIPS_CLASSA) {
        folder = window;
      }
    }
    return folder != nullptr;
  })) << "no folder window opened";
  const std::string name = e2e::ClassNameOf(folder) + " \"" + e2e::WindowText(folder) + "\"";
  EXPECT_NONFATAL_FAILURE(e2e::FailForWindowsLeft(g_windowsAtStart), "explorer.exe");
  EXPECT_FALSE(IsWindow(folder)) << "the folder window " << name << " is still open";
}

}  // namespace
