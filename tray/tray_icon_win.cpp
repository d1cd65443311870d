// Placeholder until the tray icon is built.
#include "tray/tray_icon.h"

UINT TaskbarCreatedMessage = 0;
WNDPROC PreviousWindowProc = nullptr;

void ShowTrayIcon() {}
void RemoveTrayIcon() {}
LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(PreviousWindowProc, window, message, wParam, lParam);
}
