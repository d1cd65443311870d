// How the tray tests look at the shell and press things.
#include "tests/e2e/tray_support.h"

#include <shellapi.h>
#include <commctrl.h>

#include <map>

#include "tests/e2e/settings_window_support.h"

namespace e2e {
namespace {

// How far from the taskbar's right end icons are looked for, and the width
// of background that separates two icons.
constexpr int kTrayScanWidth = 240;
constexpr int kIconGap = 2;

DWORD MostCommon(const std::vector<DWORD>& values) {
  std::map<DWORD, int> counts;
  DWORD best = 0;
  int bestCount = -1;
  for (DWORD v : values) {
    if (++counts[v] > bestCount) {
      bestCount = counts[v];
      best = v;
    }
  }
  return best;
}

struct ChildSearch {
  std::vector<HWND> children;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  reinterpret_cast<ChildSearch*>(lParam)->children.push_back(child);
  return TRUE;
}

// Every event carries the position itself: a button event alone would be
// taken wherever the system still believes the pointer to be.
void SendMouse(int x, int y, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(input));
}

}  // namespace

HWND WaitForTaskbar(DWORD timeoutMs) {
  HWND taskbar = nullptr;
  WaitFor([&] { return (taskbar = FindWindowA("Shell_TrayWnd", nullptr)) != nullptr && IsWindowVisible(taskbar); },
          timeoutMs);
  return taskbar;
}

std::vector<RECT> TrayIconsDrawn() {
  std::vector<RECT> icons;
  HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
  if (!taskbar) return icons;
  RECT bar{};
  GetWindowRect(taskbar, &bar);
  RECT area = bar;
  area.left = bar.right - kTrayScanWidth > bar.left ? bar.right - kTrayScanWidth : bar.left;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const std::vector<DWORD> pixels = ScreenPixels(area);
  if (pixels.empty()) return icons;

  // Each row's own background, so that a border line along the bar is no icon.
  std::vector<bool> drawn(width, false);
  for (int y = 0; y < height; ++y) {
    const std::vector<DWORD> row(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    const DWORD background = MostCommon(row);
    for (int x = 0; x < width; ++x) {
      if (row[x] != background) drawn[x] = true;
    }
  }
  // Right to left, columns with something drawn, split at gaps of background.
  int x = width - 1;
  while (x >= 0) {
    if (!drawn[x]) {
      --x;
      continue;
    }
    const int right = x;
    int gap = 0;
    int left = x;
    for (; x >= 0 && gap <= kIconGap; --x) {
      if (drawn[x]) {
        left = x;
        gap = 0;
      } else {
        ++gap;
      }
    }
    icons.push_back(RECT{area.left + left, area.top, area.left + right + 1, area.bottom});
  }
  return icons;
}

bool WaitForTrayIconCount(size_t count, DWORD timeoutMs) {
  // The shell repaints after it is told: require the same answer a few times.
  int steady = 0;
  return WaitFor(
      [&] {
        steady = TrayIconsDrawn().size() == count ? steady + 1 : 0;
        return steady >= 5;
      },
      timeoutMs, 50);
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string ShellTooltipShowing() {
  HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
  DWORD shellPid = 0;
  if (taskbar) GetWindowThreadProcessId(taskbar, &shellPid);
  for (HWND tip : TopLevelWindowsOf(shellPid, TOOLTIPS_CLASSA)) {
    if (!IsWindowVisible(tip)) continue;
    // A tooltip answers WM_GETTEXT with the text it shows; the system copies
    // the text across processes for this message.
    char text[256] = {};
    SendMessageTimeoutA(tip, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    if (text[0]) return text;
  }
  return std::string();
}

void ClickAt(int x, int y, Button button, int clicks) {
  SendMouse(x, y, 0);
  // The pointer must have arrived before the button goes down, or the click
  // lands where it was (over the icon instead of the menu entry).
  WaitFor([&] {
    const POINT p = PointerPosition();
    return p.x == x && p.y == y;
  });
  const DWORD down = button == Button::Left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
  const DWORD up = button == Button::Left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
  for (int i = 0; i < clicks; ++i) {
    SendMouse(x, y, down);
    SendMouse(x, y, up);
  }
}

HWND PopupMenuOf(DWORD pid) {
  for (HWND popup : TopLevelWindowsOf(pid, "#32768")) {
    if (IsWindowVisible(popup)) return popup;
  }
  return nullptr;
}

HWND OpenTrayMenu(DWORD pid, const RECT& icon, DWORD timeoutMs) {
  const POINT c = CentreOf(icon);
  HWND popup = nullptr;
  for (int click = 0; click < 2 && !popup; ++click) {
    ClickAt(c.x, c.y, Button::Right);
    WaitFor([&] { return (popup = PopupMenuOf(pid)) != nullptr; }, timeoutMs / 2);
  }
  return popup;
}

void PressKeyInMenu(HWND popup, WORD virtualKey) {
  PostMessageA(popup, WM_KEYDOWN, virtualKey, 1);
  PostMessageA(popup, WM_KEYUP, virtualKey, 0xC0000001);
}

int DownPressesTo(TrayCommand command) {
  int presses = 0;
  for (const TrayMenuEntry& entry : 托盘菜单) {
    if (IsSeparator(entry)) continue;
    ++presses;
    if (entry.command == command) return presses;
  }
  return 0;
}

void ChooseInMenu(HWND popup, TrayCommand command) {
  for (int i = 0; i < DownPressesTo(command); ++i) PressKeyInMenu(popup, VK_DOWN);
  PressKeyInMenu(popup, VK_RETURN);
}

bool ChooseFromTrayMenu(const ProgramUnderTest& program, const RECT& icon, TrayCommand command) {
  HWND popup = OpenTrayMenu(program.Pid(), icon);
  if (!popup) return false;
  ChooseInMenu(popup, command);
  return WaitFor([&] { return PopupMenuOf(program.Pid()) == nullptr; });
}

HWND OpenSettingsFromTray(const ProgramUnderTest& program, const RECT& icon) {
  if (!ChooseFromTrayMenu(program, icon, TrayCommand::Settings)) return nullptr;
  return WaitForSettingsWindow(program);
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
  ParkPointer();
}

HWND VisibleMessageBoxOf(const ProgramUnderTest& program) {
  for (HWND box : TopLevelWindowsOf(program.Pid(), "#32770")) {
    if (IsWindowVisible(box)) return box;
  }
  return nullptr;
}

bool WaitForClearedNotificationArea() {
  if (!WaitForTaskbar()) return false;
  ClearDeadTrayIcons();
  return WaitForTrayIconCount(0);
}

MessageBoxSeen FindMessageBox(DWORD pid, const std::string& caption) {
  MessageBoxSeen seen;
  for (HWND box : TopLevelWindowsOf(pid, "#32770")) {
    if (!IsWindowVisible(box) || WindowText(box) != caption) continue;
    seen.window = box;
    seen.caption = caption;
    seen.owner = GetWindow(box, GW_OWNER);
    // The message box keeps its text in the Static control with id 0xFFFF.
    HWND textControl = GetDlgItem(box, 0xFFFF);
    if (textControl) seen.text = WindowText(textControl);
    ChildSearch search;
    EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&search));
    for (HWND child : search.children) {
      if (!IsWindowVisible(child)) continue;
      const std::string cls = ClassNameOf(child);
      if (lstrcmpiA(cls.c_str(), "Button") == 0) seen.buttons.push_back(WindowText(child));
      // The box may keep an empty icon control; only one holding an icon counts.
      if (lstrcmpiA(cls.c_str(), "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
          SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        seen.hasIcon = true;
      }
    }
    break;
  }
  return seen;
}

MessageBoxSeen WaitForMessageBox(DWORD pid, const std::string& caption, DWORD timeoutMs) {
  MessageBoxSeen seen;
  WaitFor([&] { return (seen = FindMessageBox(pid, caption)).window != nullptr; }, timeoutMs);
  return seen;
}

void PressOk(HWND box) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

}  // namespace e2e
