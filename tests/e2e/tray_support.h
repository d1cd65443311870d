// Seeing and using the notification area from outside, the way a user does:
// the icons drawn in the taskbar, the shell's tooltip, clicks through the
// system's input queue, the pop-up menu's window and message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/tray_probe.h"
#include "tests/e2e/driver.h"
#include "tray/tray_menu_shape.h"

namespace e2e {

// The taskbar window, once the shell has made it.
HWND WaitForTaskbar(DWORD timeoutMs = kDefaultTimeoutMs);

// The program's icon identifier, and whether the notification area holds the
// icon of this window and id (tests/common/tray_probe.h).
using test_support::kTrayIconId;
inline bool TrayIconShown(HWND owner, UINT id = kTrayIconId) { return test_support::ShellHoldsIcon(owner, id); }

// The icons drawn in the notification area, right to left: groups of screen
// columns at the right end of the taskbar that differ from its background.
std::vector<RECT> TrayIconsDrawn();
// Waits until exactly `count` icons are drawn and stay so for a few polls.
bool WaitForTrayIconCount(size_t count, DWORD timeoutMs = kDefaultTimeoutMs);
POINT CentreOf(const RECT& r);

// The text of a tooltip of the shell that is showing now; empty when none is.
std::string ShellTooltipShowing();

enum class Button { Left, Right };
// Moves the pointer there and clicks (twice for a double click).
void ClickAt(int x, int y, Button button, int clicks = 1);

// The visible pop-up menu window ("#32768") of a process, or null.
HWND PopupMenuOf(DWORD pid);
// Right-clicks the icon and waits for the process's menu; null when none
// opened. A click the shell lost is made once more after a while, as a user
// would: seen once in many runs under Wine, with nothing of the program
// involved. The test of what one right click does clicks by itself.
HWND OpenTrayMenu(DWORD pid, const RECT& icon, DWORD timeoutMs = kDefaultTimeoutMs);
// Presses a key inside an open pop-up menu: the menu's modal loop reads its
// keys from the menu owner's queue.
void PressKeyInMenu(HWND popup, WORD virtualKey);

// How many Down presses highlight the command in the program's menu just
// opened, from its table (托盘菜单, tray/tray_menu_shape.h): the first
// highlights the top entry, and the keys skip the separators.
int DownPressesTo(TrayCommand command);
// Chooses the command in the open menu with the keys, as a user may.
void ChooseInMenu(HWND popup, TrayCommand command);
// Opens the program's menu by a right click on its icon and chooses the
// command; false when no menu showed or it did not close.
bool ChooseFromTrayMenu(const ProgramUnderTest& program, const RECT& icon, TrayCommand command);
// The settings window opened with "设置" from the tray menu; null when it
// did not show.
HWND OpenSettingsFromTray(const ProgramUnderTest& program, const RECT& icon);

// Icons of programs that ended without removing them stay drawn until the
// pointer passes over them, on Windows as under Wine: passes over each one
// drawn, so that only live icons remain.
void ClearDeadTrayIcons();
// The taskbar is up and, once the dead icons are cleared, its notification
// area holds none: false when there is no taskbar or an icon stays.
bool WaitForClearedNotificationArea();

// A message box as the user sees it.
struct MessageBoxSeen {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // the visible buttons' texts
  bool hasIcon = false;
  HWND owner = nullptr;
};
// The process's visible message box, whatever its caption, or null.
HWND VisibleMessageBoxOf(const ProgramUnderTest& program);
// The process's visible message box with this caption, or one with window null.
MessageBoxSeen FindMessageBox(DWORD pid, const std::string& caption);
MessageBoxSeen WaitForMessageBox(DWORD pid, const std::string& caption, DWORD timeoutMs = kDefaultTimeoutMs);
// Presses the box's OK button.
void PressOk(HWND box);

}  // namespace e2e
