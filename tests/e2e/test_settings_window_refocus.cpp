// The settings window, activated again after the user has worked in another
// window, gives the keyboard back to the control that had it, as a dialog
// box does: tab to a control, click into another window, click back into
// the settings window, and that control has the focus.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "settings/settings_window.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/focus_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

// A place in the settings window's client area below its buttons, in
// client coordinates, where no control lies: a click there activates the
// window and focuses nothing itself.
POINT EmptyPartOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return POINT{client.right / 2, client.bottom - 8};
}

TEST(SettingsWindowRefocusTest, ActivatedAgainItGivesTheKeyboardBackToTheControlThatHadIt) {
  e2e::DeleteRunValue();
  // Top left, clear of the settings window in the middle of the screen.
  e2e::TypingWindow other;
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_TRUE(program.Start());  // no INI: the first-run window opens
  HWND window = e2e::WaitForSettingsWindow(program);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == window; }));
  const POINT inside = EmptyPartOf(window);
  ASSERT_EQ(ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE), window)
      << "a control lies at the place clicked to come back";
  POINT empty = inside;
  ClientToScreen(window, &empty);

  // The tab stops after the check box, in order; the last one wraps round.
  const SettingsControl kStops[] = {SettingsControl::滑块条触发x, SettingsControl::滑块条触发y,
                                    SettingsControl::按钮恢复默认, SettingsControl::按钮确定};
  for (SettingsControl stop : kStops) {
    HWND control = e2e::SettingsControlOf(window, stop);
    SCOPED_TRACE("control " + std::to_string(static_cast<int>(stop)));
    e2e::PressKey(VK_TAB);
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FocusOfThreadOf(window) == control; })) << "Tab did not reach it";

    ASSERT_TRUE(other.TakeFocus()) << "the other window did not take the keyboard";
    e2e::ClickAt(empty.x, empty.y, e2e::Button::Left);
    ASSERT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == window; })) << "the click did not bring it back";
    HWND focus = nullptr;
    EXPECT_TRUE(e2e::WaitFor([&] { return (focus = e2e::FocusOfThreadOf(window)) == control; }))
        << "the keyboard went to " << e2e::ClassNameOf(focus) << " id " << GetDlgCtrlID(focus);
  }

  e2e::PressKey(VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(window); }));
  HWND overlay = program.WaitForOverlay();
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); }));
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
