// Driving the settings window from outside.
#include "tests/e2e/settings_window_support.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>

namespace e2e {

HWND WaitForSettingsWindow(const ProgramUnderTest& program, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        found = program.FindWindowOfClass(kSettingsWindowClass);
        return found && IsWindowVisible(found);
      },
      timeoutMs);
  return found && IsWindowVisible(found) ? found : nullptr;
}

HWND SettingsControlOf(HWND window, SettingsControl id) { return GetDlgItem(window, static_cast<int>(id)); }

int SliderThumb(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0)); }
int SliderMinimum(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0)); }
int SliderMaximum(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0)); }
bool IsTicked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

HWND FocusOfThreadOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = key;
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

void ClickAt(int x, int y) {
  MovePointer(x, y);
  INPUT input[2] = {};
  input[0].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].type = INPUT_MOUSE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
}

bool ChooseSettingsFromTrayMenu(const ProgramUnderTest& program) {
  HWND overlay = program.FindWindowOfClass("QuillfinchOverlay");
  if (!overlay) return false;
  // Where a user's pointer would be: over the notification area.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  MovePointer(width - 12, height - 10);
  // What the shell sends for a right-button release over the icon.
  PostMessageA(overlay, WM_APP + 100, 100, WM_RBUTTONUP);
  HWND menu = nullptr;
  if (!WaitFor([&] {
        for (HWND w : TopLevelWindowsOf(program.Pid(), "#32768")) {
          if (IsWindowVisible(w)) menu = w;
        }
        return menu != nullptr;
      })) {
    return false;
  }
  // The first entry sits right below the menu's top border. A click that
  // comes while the menu is still settling can go unseen: click again while
  // it shows.
  for (int attempt = 0; attempt < 5; ++attempt) {
    RECT r{};
    GetWindowRect(menu, &r);
    ClickAt((r.left + r.right) / 2, r.top + 10);
    if (WaitFor([&] { return !IsWindowVisible(menu); }, 3000)) return true;
  }
  return false;
}

std::vector<HWND> ShellTrayToolTips() {
  std::vector<HWND> out;
  DWORD shellPid = 0;
  GetWindowThreadProcessId(FindWindowA("Shell_TrayWnd", nullptr), &shellPid);
  if (!shellPid) return out;
  for (HWND w : TopLevelWindowsOf(shellPid, TOOLTIPS_CLASSA)) {
    if (SendMessageA(w, TTM_GETTOOLCOUNT, 0, 0) > 0) out.push_back(w);
  }
  return out;
}

bool TrayIconAddedSince(const std::vector<HWND>& before) {
  for (HWND w : ShellTrayToolTips()) {
    if (std::find(before.begin(), before.end(), w) == before.end()) return true;
  }
  return false;
}

bool HasIniLine(const std::string& text, const std::string& line) {
  return ("\r\n" + text + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

SIZE_T CommittedBytesOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 0;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  SIZE_T bytes = 0;
  // PagefileUsage: the private commit on Windows; Wine fills it in as well,
  // while it leaves PrivateUsage at 0.
  if (GetProcessMemoryInfo(process, &counters, sizeof(counters))) bytes = counters.PagefileUsage;
  CloseHandle(process);
  return bytes;
}

}  // namespace e2e
