// The magnifier overlay: the worker that shows, draws and moves OverlayWindow.
#pragma once

#include <windows.h>

// Makes a window colour-keyed: extended style exactly WS_EX_LAYERED, the
// given colour transparent, constant alpha 255.
void ApplyColourKey(HWND window, COLORREF colour);

// Body of the magnifier worker thread.
DWORD WINAPI MagnifierLoop(LPVOID unused);
