// The settings window: its controls, its window procedure, the handlers of
// its buttons and sliders, and the modal loop of OpenSettingsWindow.
#include "settings/settings_window.h"

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "platform/window_class.h"
#include "resources/tray_icon_image.h"
#include "settings/autostart_win.h"
#include "settings/save_notice_win.h"
#include "settings/settings.h"
#include "settings/settings_file_win.h"
#include "settings/slider_model.h"
#include "tray/tray_icon.h"

HWND SettingsWindow = nullptr;

static_assert(kSliderEndTrack == TB_ENDTRACK, "the slider model's end-of-tracking code is the trackbar's");

namespace {

// A trackbar together with the position it stores of its own.
struct SettingsSlider {
  HWND window = nullptr;
  SliderModel model;
};

HWND 选择框自动启动 = nullptr;
HWND 标签4 = nullptr;
HWND 标签1 = nullptr;
SettingsSlider 滑块条触发x;
HWND 标签距离x = nullptr;
HWND 标签2 = nullptr;
SettingsSlider 滑块条触发y;
HWND 标签距离y = nullptr;
HWND 标签3 = nullptr;
SettingsSlider 滑块条灵敏度;
HWND 标签灵敏度 = nullptr;
HWND 按钮恢复默认 = nullptr;
HWND 按钮确定 = nullptr;

// The window's icon, made from TrayIconImage for each opening.
platform::UniqueIcon g_icon;
// The control that had the focus when the window was last deactivated.
HWND g_lastFocus = nullptr;

constexpr int kDistanceMinimum = 10;
constexpr int kSensitivityMinimum = 1;
constexpr int kSensitivityMaximum = 10;
constexpr int kSliderPageSize = 5;  // Page Up / Page Down, clicks on the channel
constexpr int kSliderLineSize = 1;  // arrow keys

// Labels: one line, vertically centred, "&" shown as it is.
constexpr DWORD kLabelStyle = WS_CHILD | SS_NOPREFIX | SS_CENTERIMAGE;
// TBS_HORZ and TBS_BOTTOM are both 0: named for what the slider is.
// NOLINTNEXTLINE(misc-redundant-expression)
constexpr DWORD kSliderStyle = WS_CHILD | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM;
constexpr DWORD kButtonStyle = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER;

struct ControlSpec {
  SettingsControl id;
  HWND* handle;
  const char* className;
  DWORD style;
  int left, top, width, height;
  const char* text;
};

// In this order, which is also the order of the tab stops.
const ControlSpec kControls[] = {
    {SettingsControl::选择框自动启动, &选择框自动启动, "BUTTON",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 24, 8, 296, 32,
     "开机自动启动（可能需要管理员身份设置）"},
    {SettingsControl::标签4, &标签4, "STATIC", kLabelStyle | WS_VISIBLE | SS_CENTER, 92, 40, 152, 24,
     "以下设置值越小越容易触发"},
    {SettingsControl::标签1, &标签1, "STATIC", kLabelStyle | WS_VISIBLE | SS_RIGHT, 8, 74, 80, 16, "X轴触发距离"},
    {SettingsControl::滑块条触发x, &滑块条触发x.window, TRACKBAR_CLASSA, kSliderStyle | WS_VISIBLE | WS_TABSTOP, 96, 72,
     168, 40, ""},
    {SettingsControl::标签距离x, &标签距离x, "STATIC", kLabelStyle | WS_VISIBLE | SS_LEFT, 272, 74, 48, 16, ""},
    {SettingsControl::标签2, &标签2, "STATIC", kLabelStyle | WS_VISIBLE | SS_RIGHT, 8, 114, 80, 24, "Y轴触发距离"},
    {SettingsControl::滑块条触发y, &滑块条触发y.window, TRACKBAR_CLASSA, kSliderStyle | WS_VISIBLE | WS_TABSTOP, 96,
     111, 168, 40, ""},
    {SettingsControl::标签距离y, &标签距离y, "STATIC", kLabelStyle | WS_VISIBLE | SS_LEFT, 272, 114, 48, 16, ""},
    // The sensitivity row exists so that OK writes back what it was filled
    // with, but the user never sees or changes it (docs/kept-on-purpose.md).
    {SettingsControl::标签3, &标签3, "STATIC", kLabelStyle | SS_RIGHT, 8, 154, 80, 24, "灵敏度"},
    {SettingsControl::滑块条灵敏度, &滑块条灵敏度.window, TRACKBAR_CLASSA, kSliderStyle, 96, 152, 168, 40, ""},
    {SettingsControl::标签灵敏度, &标签灵敏度, "STATIC", kLabelStyle | SS_LEFT, 272, 154, 48, 16, ""},
    {SettingsControl::按钮恢复默认, &按钮恢复默认, "BUTTON", kButtonStyle | WS_VISIBLE, 52, 168, 88, 24, "恢复默认"},
    {SettingsControl::按钮确定, &按钮确定, "BUTTON", kButtonStyle | WS_VISIBLE, 188, 168, 88, 24, "确定"},
};

struct SliderLabel {
  SettingsSlider* slider;
  HWND* label;
  const char* unit;
};

const SliderLabel kSliderLabels[] = {
    {&滑块条触发x, &标签距离x, " 像素"},
    {&滑块条触发y, &标签距离y, " 像素"},
    {&滑块条灵敏度, &标签灵敏度, " 级"},
};

const SliderLabel* LabelOf(HWND slider) {
  for (const SliderLabel& entry : kSliderLabels) {
    if (slider && entry.slider->window == slider) return &entry;
  }
  return nullptr;
}

void SetSliderRange(SettingsSlider& slider, int32_t minimum, int32_t maximum) {
  slider.model.SetRange(minimum, maximum);
  SendMessageA(slider.window, TBM_SETRANGEMIN, FALSE, slider.model.Minimum());
  SendMessageA(slider.window, TBM_SETRANGEMAX, TRUE, slider.model.Maximum());
}

void SetSliderPosition(SettingsSlider& slider, int32_t value) {
  slider.model.SetPosition(value);
  SendMessageA(slider.window, TBM_SETPOS, TRUE, slider.model.Thumb());
}

void SetUpSlider(SettingsSlider& slider, int tickFrequency) {
  slider.model = SliderModel();
  SendMessageA(slider.window, TBM_SETTICFREQ, tickFrequency, 0);
  SendMessageA(slider.window, TBM_SETPAGESIZE, 0, kSliderPageSize);
  SendMessageA(slider.window, TBM_SETLINESIZE, 0, kSliderLineSize);
}

void OnSettingsCreate(HWND window) {
  SettingsWindow = window;
  ProgramWindowOpened();
  g_lastFocus = nullptr;

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  for (const ControlSpec& c : kControls) {
    *c.handle = CreateWindowExA(0, c.className, c.text, c.style, c.left, c.top, c.width, c.height, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    SendMessageA(*c.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  SetUpSlider(滑块条触发x, 5);
  SetUpSlider(滑块条触发y, 5);
  SetUpSlider(滑块条灵敏度, 1);
  SetSliderRange(滑块条灵敏度, kSensitivityMinimum, kSensitivityMaximum);

  // The 128 x 128 program icon; the caption scales it down itself.
  g_icon.reset(IconFromIcoFile(TrayIconImage, kTrayIconImageSize));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_icon.get()));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_icon.get()));
}

void OnSettingsDestroyed() {
  SettingsWindow = nullptr;
  for (const ControlSpec& c : kControls) *c.handle = nullptr;
  g_lastFocus = nullptr;
  // The window no longer draws it.
  g_icon.reset();
}

void OnSliderScroll(HWND slider, int notificationCode) {
  const SliderLabel* entry = LabelOf(slider);
  if (!entry) return;
  const auto thumb = static_cast<int32_t>(SendMessageA(slider, TBM_GETPOS, 0, 0));
  if (entry->slider->model.OnScroll(notificationCode, thumb)) UpdateSliderLabel(slider);
}

void OnSettingsCommand(HWND window, int id, int notification) {
  if (id == IDCANCEL) {
    // Esc, through the dialog keys of the modal loop: like the close button.
    SendMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  if (notification != BN_CLICKED) return;
  if (id == static_cast<int>(SettingsControl::按钮确定)) OnSettingsOk();
  if (id == static_cast<int>(SettingsControl::按钮恢复默认)) OnRestoreDefaults();
}

// Gives the focus back to the control that had it, as a dialog does.
void OnSettingsActivate(HWND window, WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(window, focus)) g_lastFocus = focus;
    return;
  }
  if (HIWORD(wParam) != 0) return;  // minimised: nothing to focus
  SetFocus(g_lastFocus && IsWindow(g_lastFocus) ? g_lastFocus : 选择框自动启动);
}

LRESULT OnLabelColour(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // A system colour brush: owned by the system, never deleted.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK SettingsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnSettingsCreate(window);
      return 0;
    case WM_COMMAND:
      OnSettingsCommand(window, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_HSCROLL:
      OnSliderScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnLabelColour(reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
      OnSettingsActivate(window, wParam);
      return 0;
    case WM_DESTROY:
      ProgramWindowClosed();
      return 0;
    case WM_NCDESTROY:
      OnSettingsDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The common controls come with the first settings window, not with the
// program: loading comctl32 registers every common control class at once,
// which made a start cost a tenth more than a bare tray program's, and only
// this window has any. comctl32 is no known DLL, so it is asked for from the
// system folder alone, never beside the exe; the manifest's activation
// context still sends the name to version 6, as the import did. A system
// without the search flags (Windows 7 without its update) refuses them as
// an invalid parameter; there the activation context, asked before any
// folder, finds version 6 for the name alone. The library stays for the
// rest of the run, as an imported one would.
void RegisterSliderClass() {
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  HMODULE library = platform::Api().LoadLibraryExA("comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library && GetLastError() == ERROR_INVALID_PARAMETER) library = platform::Api().LoadLibraryA("comctl32.dll");
  const auto init =
      library ? reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")))
              : nullptr;
  INITCOMMONCONTROLSEX controls{static_cast<DWORD>(sizeof(controls)), ICC_BAR_CLASSES};
  if (init) init(&controls);
}

HWND CreateSettingsWindow() {
  RegisterSliderClass();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // The window face colour, as a dialog has.
  if (!platform::RegisterWindowClass(instance, kSettingsWindowClass, SettingsWindowProc,
                                     reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)))) {
    return nullptr;
  }
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kSettingsWindowWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kSettingsWindowHeight) / 2;
  // A fixed frame with close and minimise, no maximise; owned by the hidden
  // owner, so no taskbar button.
  return CreateWindowExA(0, kSettingsWindowClass, "Quillfinch - 设置", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left,
                         top, kSettingsWindowWidth, kSettingsWindowHeight, HiddenOwnerWindow, nullptr, instance,
                         nullptr);
}

struct DisabledWindows {
  HWND except;
  HINSTANCE module;
  std::vector<HWND> windows;
};

BOOL CALLBACK DisableProgramWindow(HWND window, LPARAM lParam) {
  auto* state = reinterpret_cast<DisabledWindows*>(lParam);
  // Only windows of the program's own classes (not the system's IME windows).
  const auto module = reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE));
  if (window != state->except && module == state->module && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    state->windows.push_back(window);
  }
  return TRUE;
}

// Runs the UI thread's messages until the window is gone; the dialog keys
// (Tab, Esc) work as in a dialog. False when WM_QUIT ended the loop.
bool RunSettingsLoop(HWND window, WPARAM* quitCode) {
  MSG msg;
  while (SettingsWindow == window) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      *quitCode = msg.wParam;
      return false;
    }
    if (got == -1) return true;
    if (IsDialogMessageA(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

}  // namespace

void OpenSettingsWindow() {
  if (SettingsWindow) {
    if (IsIconic(SettingsWindow)) {
      ShowWindow(SettingsWindow, SW_RESTORE);
    } else {
      SetForegroundWindow(SettingsWindow);
    }
    return;
  }

  HWND window = CreateSettingsWindow();
  if (!window) return;
  FillSettingsWindow();
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  DisabledWindows disabled{window, GetModuleHandleA(nullptr), {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableProgramWindow, reinterpret_cast<LPARAM>(&disabled));

  WPARAM quitCode = 0;
  const bool closed = RunSettingsLoop(window, &quitCode);
  // The program is ending: the window goes too, like a dialog box's.
  if (!closed && SettingsWindow == window) DestroyWindow(window);

  for (HWND w : disabled.windows) {
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
  // The loop took the WM_QUIT meant for the outer loop: hand it on.
  if (!closed) PostQuitMessage(static_cast<int>(quitCode));
}

void FillSettingsWindow() {
  SendMessageA(选择框自动启动, BM_SETCHECK, Settings->AutoStart == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
  SetSliderRange(滑块条触发x, kDistanceMinimum, GetSystemMetrics(SM_CXSCREEN) / 4);
  SetSliderPosition(滑块条触发x, Settings->XTriggerDistance);
  SetSliderRange(滑块条触发y, kDistanceMinimum, GetSystemMetrics(SM_CYSCREEN) / 4);
  SetSliderPosition(滑块条触发y, Settings->YTriggerDistance);
  SetSliderPosition(滑块条灵敏度, Settings->Sensitivity);
  UpdateSliderLabel(滑块条触发x.window);
  UpdateSliderLabel(滑块条触发y.window);
  UpdateSliderLabel(滑块条灵敏度.window);
}

void UpdateSliderLabel(HWND slider) {
  const SliderLabel* entry = LabelOf(slider);
  if (!entry) return;
  const std::string text = std::to_string(entry->slider->model.Position()) + entry->unit;
  SetWindowTextA(*entry->label, text.c_str());
  InvalidateRect(*entry->label, nullptr, TRUE);
  UpdateWindow(*entry->label);
}

void OnSettingsOk() {
  Settings->AutoStart = SendMessageA(选择框自动启动, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  Settings->XTriggerDistance = 滑块条触发x.model.Position();
  Settings->YTriggerDistance = 滑块条触发y.model.Position();
  Settings->Sensitivity = 滑块条灵敏度.model.Position();
  const AutoStartSync sync = SyncAutoStart(Settings->AutoStart == 1);
  SaveFailures failures = SaveSettings();
  failures.autoStart = sync;
  // Told while the window still stands behind the box; the values hold for
  // this run either way.
  TellSaveFailures(failures);
  // Destroyed once this handler has returned, by the window's own handling.
  PostMessageA(SettingsWindow, WM_CLOSE, 0, 0);
}

void OnRestoreDefaults() {
  // The file is replaced by the default one whole, not deleted first: where
  // the new one cannot be written, the old stays and keeps its values for
  // the next start, whatever the window shows now.
  const SaveFailures failures = LoadDefaultSettings();
  FillSettingsWindow();
  TellSaveFailures(failures);
}
