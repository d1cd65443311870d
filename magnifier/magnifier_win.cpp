// The magnifier overlay: colour key of OverlayWindow. (The worker follows
// with the magnifier work.)
#include "magnifier/magnifier.h"

void ApplyColourKey(HWND window, COLORREF colour) {
  // Exactly WS_EX_LAYERED: no bit of the previous extended style remains.
  SetWindowLongA(window, GWL_EXSTYLE, WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, colour, 255, LWA_COLORKEY);
}

// Placeholder until the magnifier worker is built.
DWORD WINAPI MagnifierLoop(LPVOID) { return 0; }
