// The notification-area icon of OverlayWindow.
#pragma once

#include <windows.h>

// The message the shell sends to OverlayWindow for the icon: WM_APP + 100.
constexpr UINT TrayCallbackMessage = WM_APP + 100;

// "TaskbarCreated", registered at start-up.
extern UINT TaskbarCreatedMessage;
// OverlayWindow's procedure before OverlayWindowProc replaced it.
extern WNDPROC PreviousWindowProc;

// Removes any current icon, then adds a new one made from TrayIconImage.
void ShowTrayIcon();
// Deletes the icon from the notification area and destroys its handle.
void RemoveTrayIcon();
// Replacement procedure of OverlayWindow: re-adds the icon when the taskbar
// is re-created and hands every message on to PreviousWindowProc.
LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
