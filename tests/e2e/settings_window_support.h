// Driving the settings window of a program under test from outside: its
// controls, the tray menu entry that opens it, key presses, and the shell's
// tray icons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings_window.h"
#include "tests/e2e/driver.h"

namespace e2e {

// The program's visible settings window, once it shows.
HWND WaitForSettingsWindow(const ProgramUnderTest& program, DWORD timeoutMs = kDefaultTimeoutMs);
HWND SettingsControlOf(HWND window, SettingsControl id);
// Thumb and range of a trackbar, and a check box state, read by message.
int SliderThumb(HWND slider);
int SliderMinimum(HWND slider);
int SliderMaximum(HWND slider);
bool IsTicked(HWND checkBox);

// The window that has the keyboard focus in the thread of this window.
HWND FocusOfThreadOf(HWND window);

// A key press and release as the keyboard makes it, to the foreground window.
void PressKey(WORD key);
// A left click at a screen point, as the mouse makes it.
void ClickAt(int x, int y);

// Opens the program's tray menu as the shell does on a right click of its
// icon, and clicks the first entry ("设置"). False when no menu showed.
bool ChooseSettingsFromTrayMenu(const ProgramUnderTest& program);

// The shell makes one tooltip window per notification-area icon; their
// handles tell which icons have come since an earlier look.
std::vector<HWND> ShellTrayToolTips();
bool TrayIconAddedSince(const std::vector<HWND>& before);

// The lines of an INI text, for checking the lines that matter.
bool HasIniLine(const std::string& text, const std::string& line);

// The memory a running process has committed for itself, 0 where the
// system does not say.
SIZE_T CommittedBytesOf(DWORD pid);

}  // namespace e2e
