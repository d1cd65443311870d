// The tray icon's pop-up menu, its commands and the Help and About boxes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tray/tray_menu_shape.h"

// Handler of a tray event: 3 opens the menu, 1 and 2 do nothing.
void OnTrayEvent(int32_t code);
// Builds, shows and destroys the pop-up menu at the pointer. The overlay
// takes the foreground for it; who has it afterwards, and why, is said in
// tray_menu_win.cpp, where it is given back.
void ShowTrayMenu();
// Runs the command of 托盘菜单 with this identifier (WM_COMMAND's), then
// gives the foreground back if it was chosen from the menu; false when it is
// none of ours.
bool OnTrayCommand(UINT commandId);

// What OverlayWindow hears of the foreground while a command chosen from
// the menu runs: the program lost it to another (WM_ACTIVATEAPP with
// FALSE), whereupon the overlay posts itself kForegroundLeftNote; and that
// note, dispatched, with the command's number it carries in wParam.
constexpr UINT kForegroundLeftNote = WM_APP + 101;
void OnProgramDeactivated();
void OnForegroundLeftNote(WPARAM command);

// What "退出" does: removes the icon and ends the program with exit code 0.
[[noreturn]] void ExitProgram();

// The boxes of "帮助" and "关于": no owner, one OK button, task-modal.
void ShowHelpBox();
void ShowAboutBox();
