// Registering the program's window classes.
#pragma once

#include <windows.h>

namespace platform {

// Registers a class with the arrow cursor and the given background (none
// when null). A class this process registered before counts as success, so
// a window can be made again after its first one has gone.
inline bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, HBRUSH background = nullptr) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform
