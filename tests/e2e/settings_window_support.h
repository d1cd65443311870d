// Driving the settings window of a program under test from outside: its
// controls and key presses. The tray menu's "设置" is tray_support.h's
// OpenSettingsFromTray.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
// The settings window of the copy, opened as the tray menu's "设置" does;
// null when it did not show.
HWND OpenSettingsByCommand(const ProgramUnderTest& program, HWND overlay);
HWND VisibleSettingsWindow(const ProgramUnderTest& program);
// A child of the window by class and text (text null: any).
HWND ChildOf(HWND parent, const char* className, const char* text = nullptr);
// The visible sliders of the settings window, top to bottom (X, then Y).
std::vector<HWND> VisibleSliders(HWND settings);
// Moves a slider as the keyboard does (Page Down / Page Up), so the window
// hears every step; returns the thumb position afterwards.
int PageSlider(HWND slider, int pages);
// Moves a slider to a value as the keyboard does (Home, then Page Down and
// Right), so the window hears every step; returns the thumb position.
int MoveSliderByKeys(HWND slider, int value);
// Presses "确定" and waits until the window is gone.
bool PressSettingsOk(HWND settings);
// Closes the window as its close button does and waits until it is gone.
bool CloseByCloseButton(HWND settings);

}  // namespace e2e
