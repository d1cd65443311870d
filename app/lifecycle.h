// The frame of the process: program start, the windows every other part hangs
// its work on, the exit steps and the ways the program ends.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/window_class_names.h"

// A top-level tool window that is never shown; it owns OverlayWindow and the
// settings window so that neither has a taskbar button.
extern HWND HiddenOwnerWindow;
// The start-up window: 256 x 256, colour-keyed, hidden except while the
// magnifier shows; it carries the timer, the canvas and the tray icon.
extern HWND OverlayWindow;
// The canvas covering OverlayWindow's client area.
extern HWND 画板1;
// Identifier of OverlayWindow's 50 ms shake timer.
constexpr UINT_PTR 时钟1 = 1;
constexpr UINT kShakeTimerPeriodMs = 50;

// The colour key of OverlayWindow: every pixel of it is transparent.
constexpr COLORREF kOverlayKeyColour = RGB(255, 0, 255);
constexpr int kOverlaySize = 256;

// The windows' class names (kHiddenOwnerClass, kOverlayClass, kCanvasClass)
// are in app/window_class_names.h, which the end-to-end tests and the
// benchmark include too: they find the running program's windows by them.

using ExitStep = void (*)();
// Adds a routine that runs once when the program ends, in order of adding.
void AddExitStep(ExitStep step);
// Runs the exit steps in order of adding; each runs at most once.
void RunExitSteps();
// Runs the exit steps and ends the process; does not return.
[[noreturn]] void EndProgram(int32_t exitCode);
// Exit step: frees the settings record.
void ReleaseSettings();

// Windows of the program that keep the run going (OverlayWindow, the settings
// window). When the last one is destroyed, the message loop is told to quit.
void ProgramWindowOpened();
void ProgramWindowClosed();
int ProgramWindowCount();

// The first thing the process does: every DLL loaded from now on, by the
// program or by the system on its behalf, comes from the system folder, so
// that a DLL left beside the exe (a downloaded exe's folder is often one a
// web page can write to) or in the current folder never runs here. Where the
// system lacks SetDefaultDllDirectories, only the current folder goes.
void KeepDllSearchInSystemFolder();

// Program start on the UI thread: owner window, settings record, exit steps,
// OverlayWindow (whose start-up sequence runs inside), the message loop.
// Returns the exit code of the run.
int RunProgram(HINSTANCE instance);

// OverlayWindow and its elements, then the start-up sequence; false when the
// window could not be created.
bool CreateOverlayWindow(HINSTANCE instance);
// The start-up sequence, run once inside CreateOverlayWindow. It stops after
// the first-run settings window when OverlayWindow was closed meanwhile.
void OnOverlayCreated();
// WM_CLOSE and WM_QUERYENDSESSION: removes the tray icon, never refuses.
void OnOverlayCanClose();
// WM_QUERYENDSESSION: OnOverlayCanClose, noting whether it took an icon away.
void OnOverlayQueryEndSession();
// WM_ENDSESSION: when the log-off or shut-down was cancelled, shows the icon
// again that the question took away; when the session goes on but this
// program is being closed (ENDSESSION_CLOSEAPP), ends it as "退出" does.
void OnOverlayEndSession(bool ending, bool closingThisProgram);
// WM_DESTROY: removes the tray icon if it is still there.
void OnOverlayDestroying();
