// Shared by the Win32 tray tests: whether an icon handle still lives. The
// window the icon belongs to is the stand-in for the program's main windows
// (main_window_stand_in.h); whether the shell holds the icon is
// tests/common/tray_probe.h.
#pragma once

#include <windows.h>

namespace tray_test {

// Whether the icon handle still lives: GetIconInfo fails once it is destroyed.
inline bool IconAlive(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  // GetIconInfo hands out copies of the bitmaps: ours to delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return true;
}

}  // namespace tray_test
