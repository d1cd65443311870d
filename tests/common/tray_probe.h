// Whether the notification area holds an icon: an empty modification (no
// flags) succeeds only for an icon of that window and id that the shell
// knows. Shared by the Win32 and end-to-end tests.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace test_support {

// The program's icon identifier in the notification area.
constexpr UINT kTrayIconId = 100;

inline bool ShellHoldsIcon(HWND owner, UINT id = kTrayIconId) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = owner;
  data.uID = id;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

}  // namespace test_support
