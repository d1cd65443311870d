// The tray icon's pop-up menu and its commands.
#pragma once

#include <windows.h>

#include <cstdint>

// Handler of a tray event: 3 opens the menu, 1 and 2 do nothing.
void OnTrayEvent(int32_t code);
// Builds, shows and destroys the pop-up menu at the pointer.
void ShowTrayMenu();
// Runs the menu entry with this command identifier; false when it is none of ours.
bool OnTrayCommand(UINT commandId);
