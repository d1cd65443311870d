/* The Wine test bench's desktop helper.

     desktop_keeper.exe          holds the virtual desktop open. Wine closes a
                                 desktop, and its taskbar with it, a few
                                 seconds after the last program using it has
                                 ended; a real Windows session keeps its shell
                                 for good. This hidden window lives until the
                                 bench's wineserver is stopped.
     desktop_keeper.exe --wait   waits until the taskbar and its notification
                                 area are up and visible; exit code 0 when they
                                 are, 1 after a minute without them.
     desktop_keeper.exe --cursor waits until Wine reports a cursor for the
                                 pointer (GetCursorInfo: showing, with an
                                 image); exit code 0 when it does, 1 after ten
                                 seconds without one. Wine reports the cursor
                                 that the thread of the window in front last
                                 set, none while that thread has set none
                                 (Windows reports the one on the screen). */
#include <windows.h>

static int WaitForTaskbar(void) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    HWND taskbar = FindWindowA("Shell_TrayWnd", NULL);
    if (taskbar && IsWindowVisible(taskbar)) return 0;
    Sleep(20);
  }
  return 1;
}

static int WaitForCursor(void) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000) {
    CURSORINFO info;
    info.cbSize = sizeof(info);
    if (GetCursorInfo(&info) && info.flags == CURSOR_SHOWING && info.hCursor) return 0;
    Sleep(20);
  }
  return 1;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  MSG msg;
  (void)previous;
  (void)show;
  if (lstrcmpA(commandLine, "--wait") == 0) return WaitForTaskbar();
  if (lstrcmpA(commandLine, "--cursor") == 0) return WaitForCursor();
  CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
