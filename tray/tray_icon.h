// The notification-area icon of OverlayWindow.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The message the shell sends to OverlayWindow for the icon: WM_APP + 100.
constexpr UINT TrayCallbackMessage = WM_APP + 100;
// The icon's identifier among OverlayWindow's icons.
constexpr UINT kTrayIconId = 100;
// The tooltip shown while the pointer rests on the icon.
constexpr const char* kTrayTip = "嘿，我的光标在哪";

// "TaskbarCreated", registered at start-up.
extern UINT TaskbarCreatedMessage;
// OverlayWindow's procedure before OverlayWindowProc replaced it.
extern WNDPROC PreviousWindowProc;

// An icon handle made from the bytes of an ICO file (the caller destroys it),
// or null when none can be made: the small 16-pixel image or else the last
// one, and failing that the 32-pixel one.
HICON IconFromIcoFile(const uint8_t* file, std::size_t size);

// The handle now handed to the shell, or null when no icon is shown.
HICON CurrentTrayIcon();

// When the shell refuses the icon, the add is tried again on this timer of
// OverlayWindow, this often and at most this many times (two minutes), until
// one succeeds, the icon is removed, or "TaskbarCreated" adds it.
constexpr UINT_PTR kTrayRetryTimer = 2;
constexpr UINT kTrayRetryPeriodMs = 4000;
constexpr int kTrayRetryAttempts = 30;

// Removes any current icon, then adds a new one made from TrayIconImage; when
// the shell refuses it, starts (or starts again) the retries.
void ShowTrayIcon();
// Stops any retries, deletes the icon from the notification area and
// destroys its handle.
void RemoveTrayIcon();
// One retry of the add; does nothing while no retry is pending.
void OnTrayRetryTimer();
// TaskbarCreatedMessage = the registered "TaskbarCreated", and the message
// let through to the window even from a shell of lower rights.
void RegisterTaskbarCreated(HWND window);
// Replacement procedure of OverlayWindow: re-adds the icon when the taskbar
// is re-created and hands every message on to PreviousWindowProc.
LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
