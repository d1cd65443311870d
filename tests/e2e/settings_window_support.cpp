// Driving the settings window from outside.
#include "tests/e2e/settings_window_support.h"

#include <commctrl.h>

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

bool ChooseSettingsFromTrayMenu(const ProgramUnderTest& program, const RECT& icon) {
  const POINT c = CentreOf(icon);
  ClickAt(c.x, c.y, Button::Right);
  HWND popup = nullptr;
  if (!WaitFor([&] { return (popup = PopupMenuOf(program.Pid())) != nullptr; })) return false;
  // The first Down highlights the first entry.
  PressKeyInMenu(popup, VK_DOWN);
  PressKeyInMenu(popup, VK_RETURN);
  return WaitFor([&] { return PopupMenuOf(program.Pid()) == nullptr; });
}

void ClearDeadTrayIcons() {
  const std::vector<RECT> icons = TrayIconsDrawn();
  // Left to right: a removed icon lets the ones left of it move right, while
  // those right of it stay where they were seen.
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
    const RECT& icon = *it;
    const size_t before = TrayIconsDrawn().size();
    const POINT c = CentreOf(icon);
    int step = 0;
    // The shell looks at an icon's owner when the pointer moves over it.
    WaitFor(
        [&] {
          MovePointer(c.x + (step++ % 2 ? 2 : -2), c.y);
          return TrayIconsDrawn().size() < before;
        },
        2000, 50);
  }
  MovePointer(960, 400);
}

bool HasIniLine(const std::string& text, const std::string& line) {
  return ("\r\n" + text + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

}  // namespace e2e
