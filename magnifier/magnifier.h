// The magnifier overlay: the worker that shows, draws and moves OverlayWindow,
// the overlay's colour key and its canvas.
#pragma once

#include <windows.h>

// The overlay's extended style, exactly: colour-keyed, passed through by the
// mouse, never activated.
constexpr LONG kOverlayExStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE;

// Makes a window the overlay's kind of colour-keyed window: extended style
// exactly kOverlayExStyle, the given colour transparent, constant alpha 255.
void ApplyColourKey(HWND window, COLORREF colour);

// Procedure of the canvas 画板1. The canvas keeps the enlarged image, made
// with the canvas all of the key colour (transparent) and drawn by the
// worker, and a repaint paints the invalid area from it, so no repaint
// wipes the image.
LRESULT CALLBACK CanvasWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Body of the magnifier worker thread: shows OverlayWindow, keeps the
// enlarged cursor drawn on 画板1 and the window at the pointer while
// ShowMagnifier is raised and OverlayWindow exists, then hides it and clears
// MagnifierRunning.
DWORD WINAPI MagnifierLoop(LPVOID unused);
