// The tray icon's pop-up menu, its commands and the Help and About boxes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tray/tray_menu_shape.h"

// Handler of a tray event: 3 opens the menu, 1 and 2 do nothing.
void OnTrayEvent(int32_t code);
// Builds, shows and destroys the pop-up menu at the pointer. The overlay
// takes the foreground for it; the window that had it gets it back when the
// menu is dismissed, or once the command chosen from it has run.
void ShowTrayMenu();
// Runs the command of 托盘菜单 with this identifier (WM_COMMAND's); false
// when it is none of ours. After a command chosen from the menu, gives the foreground back if
// the overlay still holds it.
bool OnTrayCommand(UINT commandId);

// What "退出" does: removes the icon and ends the program with exit code 0.
[[noreturn]] void ExitProgram();

// The boxes of "帮助" and "关于": no owner, one OK button, task-modal.
void ShowHelpBox();
void ShowAboutBox();
