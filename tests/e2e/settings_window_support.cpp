// Driving the settings window from outside.
#include "tests/e2e/settings_window_support.h"

#include <commctrl.h>

#include "tray/tray_menu.h"

namespace e2e {

HWND WaitForSettingsWindow(const ProgramUnderTest& program, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        found = program.FindWindowOfClass(kSettingsWindowClass);
        return found && IsWindowVisible(found);
      },
      timeoutMs);
  // At a time-out found may still hold a window that never became visible, so visibility is asked
  // again instead of relying on the handle alone.
  return found && IsWindowVisible(found) ? found : nullptr;
}

HWND SettingsControlOf(HWND window, SettingsControl id) { return GetDlgItem(window, static_cast<int>(id)); }

// These reads use plain SendMessage, which waits without limit for the window's thread; ThumbOf
// below gives up after 10 seconds.
int SliderThumb(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0)); }
int SliderMinimum(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0)); }
int SliderMaximum(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0)); }
bool IsTicked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// GetFocus only knows the calling thread's focus, so another program's has to be read through
// GetGUIThreadInfo, which needs cbSize set beforehand.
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
  // Copied before the key-up flag is set, so that both events carry the same key.
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

HWND VisibleSettingsWindow(const ProgramUnderTest& program) {
  for (HWND window : TopLevelWindowsOf(program.Pid(), kSettingsWindowClass)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND OpenSettingsByCommand(const ProgramUnderTest& program, HWND overlay) {
  // What choosing "设置" in the tray menu delivers once the menu has closed.
  if (!PostMessageA(overlay, WM_COMMAND, MAKEWPARAM(TrayCommandId(TrayCommand::Settings), 0), 0)) return nullptr;
  // The command is only posted, so the window comes up later and has to be polled for. A settings
  // window that already shows satisfies the wait at once.
  HWND settings = nullptr;
  WaitFor([&] { return (settings = VisibleSettingsWindow(program)) != nullptr; });
  return settings;
}

HWND ChildOf(HWND parent, const char* className, const char* text) {
  // Passing the last child back in continues the search after it. Only direct children are seen,
  // not their descendants.
  for (HWND child = FindWindowExA(parent, nullptr, className, nullptr); child;
       child = FindWindowExA(parent, child, className, nullptr)) {
    if (!text || WindowText(child) == text) return child;
  }
  return nullptr;
}

std::vector<HWND> VisibleSliders(HWND settings) {
  std::vector<HWND> sliders;
  for (HWND child = FindWindowExA(settings, nullptr, TRACKBAR_CLASSA, nullptr); child;
       child = FindWindowExA(settings, child, TRACKBAR_CLASSA, nullptr)) {
    if (IsWindowVisible(child)) sliders.push_back(child);
  }
  auto top = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.top;
  };
  // FindWindowEx goes by z-order, not by position, hence an insertion sort on the top edge: tops
  // 120, 80 become 80, 120. Sliders at equal height keep their order.
  for (std::size_t i = 1; i < sliders.size(); ++i) {
    for (std::size_t j = i; j > 0 && top(sliders[j]) < top(sliders[j - 1]); --j) std::swap(sliders[j], sliders[j - 1]);
  }
  return sliders;
}

namespace {

// The messages go straight to the window, so unlike PressKey this does not need it in the
// foreground. Each send returns once the key is handled, or after 10 seconds at most.
void SendKeyTo(HWND window, WPARAM key) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_KEYDOWN, key, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
  // The low word is a repeat count of 1; the two top bits say that the key was down and is now
  // being released.
  SendMessageTimeoutA(window, WM_KEYUP, key, 0xC0000001, SMTO_ABORTIFHUNG, 10000, &ignored);
}

int ThumbOf(HWND slider) {
  DWORD_PTR position = 0;
  SendMessageTimeoutA(slider, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 10000, &position);
  return static_cast<int>(position);
}

}  // namespace

int MoveSliderByKeys(HWND slider, int value) {
  SendKeyTo(slider, VK_HOME);
  // The slider's page is 5 and its line 1.
  const int from = ThumbOf(slider);
  // Home has put the thumb at the minimum. From 10 to 23 is 13: two pages of 5, then three lines
  // of 1. A value below the minimum runs neither loop and leaves the thumb there.
  for (int i = 0; i < (value - from) / 5; ++i) SendKeyTo(slider, VK_NEXT);
  for (int i = 0; i < (value - from) % 5; ++i) SendKeyTo(slider, VK_RIGHT);
  return ThumbOf(slider);
}

int PageSlider(HWND slider, int pages) {
  // The sign picks the direction: -2 sends Page Up twice, 0 sends nothing.
  for (int i = 0; i < (pages > 0 ? pages : -pages); ++i) SendKeyTo(slider, pages > 0 ? VK_NEXT : VK_PRIOR);
  return ThumbOf(slider);
}

bool PressSettingsOk(HWND settings) {
  HWND ok = ChildOf(settings, "Button", "确定");
  // Posted, not sent, so the driver is not held up while the window handles the click. The wait
  // below is for the window to be destroyed; merely hidden is not enough.
  if (!ok || !PostMessageA(ok, BM_CLICK, 0, 0)) return false;
  return WaitFor([&] { return !IsWindow(settings); });
}

bool CloseByCloseButton(HWND settings) {
  if (!PostMessageA(settings, WM_SYSCOMMAND, SC_CLOSE, 0)) return false;
  return WaitFor([&] { return !IsWindow(settings); });
}

}  // namespace e2e
