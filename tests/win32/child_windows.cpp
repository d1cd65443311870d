// A child copy's windows, seen from its parent.
#include "tests/win32/child_windows.h"

#include <cstring>

namespace test_support {
namespace {

struct WindowSearch {
  DWORD pid;
  const char* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  if (pid == search->pid && std::strcmp(className, search->className) == 0) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(child);
  return TRUE;
}

HWND VisibleBoxOf(DWORD pid) {
  for (HWND box : WindowsOfProcess(pid, "#32770")) {
    if (IsWindowVisible(box)) return box;
  }
  return nullptr;
}

}  // namespace

std::vector<HWND> WindowsOfProcess(DWORD pid, const char* className) {
  WindowSearch search{pid, className, {}};
  EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string WindowTextOf(HWND window) {
  char text[4096] = {};  // the longest box text, the About box's, is over 1000 bytes
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

HWND WaitForBoxOrEnd(const ChildProcess& child, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND box = VisibleBoxOf(child.Pid())) return box;
    if (!child.Running() || GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(10);
  }
}

BoxLook LookOf(HWND box) {
  BoxLook look;
  look.caption = WindowTextOf(box);
  // A message box keeps its text in the Static control with id 0xFFFF.
  look.text = WindowTextOf(GetDlgItem(box, 0xFFFF));
  look.topmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  std::vector<HWND> children;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (!IsWindowVisible(child)) continue;
    char className[64] = {};
    GetClassNameA(child, className, sizeof(className));
    if (lstrcmpiA(className, "Button") == 0) look.buttons.push_back(WindowTextOf(child));
    // The box may keep an empty icon control; only one holding an icon counts.
    if (lstrcmpiA(className, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0) {
      look.hasIcon = true;
    }
  }
  return look;
}

}  // namespace test_support
