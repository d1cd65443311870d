// Driving the settings window of a program under test from outside: its
// controls, the tray menu entry that opens it and key presses.
#pragma once

#include <windows.h>

#include <string>

#include "settings/settings_window.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/tray_support.h"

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
// Opens the program's tray menu by a right click on its icon and chooses
// the first entry, "设置". False when no menu showed or it did not close.
bool ChooseSettingsFromTrayMenu(const ProgramUnderTest& program, const RECT& icon);

// Icons of programs that ended without removing them stay drawn until the
// pointer passes over them, on Windows as under Wine: passes over each one
// drawn, so that only live icons remain.
void ClearDeadTrayIcons();

// The lines of an INI text, for checking the lines that matter.
bool HasIniLine(const std::string& text, const std::string& line);

}  // namespace e2e
