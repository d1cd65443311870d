// The modal settings window.
#pragma once

#include <windows.h>

// The open settings window, or null.
extern HWND SettingsWindow;

// Shows the settings window modally and returns once it has been closed; a
// call while it is open brings the open window forward instead.
void OpenSettingsWindow();
