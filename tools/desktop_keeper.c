/* Holds the Wine test bench's virtual desktop open. Wine closes a desktop,
   and its taskbar with it, a few seconds after the last program using it has
   ended; a real Windows session keeps its shell for good. This hidden window
   lives until the bench's wineserver is stopped. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  MSG msg;
  (void)previous;
  (void)commandLine;
  (void)show;
  CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
