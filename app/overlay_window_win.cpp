// OverlayWindow: its elements, built in order (menu definition, window,
// canvas 画板1, timer 时钟1), its own window procedure and the start-up
// sequence that runs once the elements exist.
#include <string>

#include "app/lifecycle.h"
#include "app/single_instance.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_timer_win.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "platform/window_class.h"
#include "settings/save_notice_win.h"
#include "settings/settings_file_win.h"
#include "settings/settings_window.h"
#include "tray/tray_events.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

HWND OverlayWindow = nullptr;
HWND 画板1 = nullptr;

namespace {

// Set when the shutdown question took the icon away: a log-off that another
// program cancels must give it back, or the program runs on without menu.
bool g_iconTakenBySessionQuery = false;

void OnOverlayTrayCallback(LPARAM lParam) {
  const int32_t code = TrayEventCode(static_cast<uint32_t>(lParam));
  if (code != 0) OnTrayEvent(code);
}

// OverlayWindow's own procedure; from step 10 of the start-up sequence on,
// OverlayWindowProc stands in front of it and passes every message through.
//
// What OverlayWindow answers comes in by three ways, of which this switch
// is one:
//   - this switch: the shake timer 时钟1, the shell's TrayCallbackMessage,
//     the menu's WM_COMMAND, the loss of the foreground while a tray
//     command runs and its note, Esc, closing, the session's end, WM_DESTROY;
//   - OverlayWindowProc (tray/tray_icon_win.cpp), the subclass in front of
//     it from step 10 on: it answers the registered "TaskbarCreated" by
//     adding the icon again, then hands every message, that one too, on to
//     this switch through PreviousWindowProc;
//   - TrayRetryTimerProc (tray/tray_icon_win.cpp), the procedure of the
//     icon's retry timer kTrayRetryTimer: DispatchMessage hands a WM_TIMER
//     that names a procedure to that procedure, so the retries never reach
//     either window procedure.
LRESULT CALLBACK OverlayBaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == 时钟1) {
        OnShakeTimer();
        return 0;
      }
      break;
    case TrayCallbackMessage:
      OnOverlayTrayCallback(lParam);
      return 0;
    case WM_COMMAND:
      // Menu choices arrive here after TrackPopupMenu has returned.
      if (HIWORD(wParam) == 0 && OnTrayCommand(LOWORD(wParam))) return 0;
      break;
    case WM_ACTIVATEAPP:
      // Whether the user chose another window while a tray command ran.
      if (wParam == FALSE) OnProgramDeactivated();
      break;
    case kForegroundLeftNote:
      OnForegroundLeftNote(wParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      OnOverlayCanClose();
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      OnOverlayQueryEndSession();
      return TRUE;  // never object to log-off or shut-down
    case WM_ENDSESSION:
      OnOverlayEndSession(wParam != FALSE, (static_cast<DWORD>(lParam) & ENDSESSION_CLOSEAPP) != 0);
      return 0;
    case WM_DESTROY:
      OnOverlayDestroying();
      KillTimer(window, 时钟1);
      ProgramWindowClosed();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOverlayClasses(HINSTANCE instance) {
  // The canvas brush lives as long as the class, that is as long as the process.
  return platform::RegisterWindowClass(instance, kOverlayClass, OverlayBaseWindowProc) &&
         platform::RegisterWindowClass(instance, kCanvasClass, CanvasWindowProc, CreateSolidBrush(kOverlayKeyColour));
}

}  // namespace

bool CreateOverlayWindow(HINSTANCE instance) {
  // The window has no menu bar: 托盘菜单 (tray/tray_menu_shape.h) is the
  // table of the tray pop-up's entries, from which ShowTrayMenu builds the
  // pop-up each time it opens.
  if (!RegisterOverlayClasses(instance)) return false;

  const int left = (GetSystemMetrics(SM_CXSCREEN) - kOverlaySize) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kOverlaySize) / 2;
  // Through the seam: the one window whose failure ends start-up.
  OverlayWindow =
      platform::Api().CreateWindowExA(WS_EX_TOOLWINDOW, kOverlayClass, "Quillfinch", WS_POPUP, left, top, kOverlaySize,
                                      kOverlaySize, HiddenOwnerWindow, nullptr, instance, nullptr);
  if (!OverlayWindow) return false;
  ProgramWindowOpened();
  SetWindowPos(OverlayWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  画板1 = CreateWindowExA(0, kCanvasClass, "", WS_CHILD, 0, 0, kOverlaySize, kOverlaySize, OverlayWindow, nullptr,
                          instance, nullptr);
  // From here on WM_TIMER is handled by whichever message loop runs next,
  // which may be a nested one inside the start-up sequence. Through the
  // seam, so that a test can see the period asked for.
  platform::Api().SetTimer(OverlayWindow, 时钟1, kShakeTimerPeriodMs, nullptr);
  ShowWindow(画板1, SW_SHOW);

  OnOverlayCreated();
  return true;
}

void OnOverlayCreated() {
  HWND handle = OverlayWindow;                    // 1
  ApplyColourKey(handle, kOverlayKeyColour);      // 2
  ShowWindow(handle, SW_HIDE);                    // 3
  const bool configExisted = ConfigFileExists();  // 4
  // Until the guard has let this copy go on, the Run value waits (a copy
  // that ends as a second one leaves the first's as it found it), and so
  // does the word about what the start could not save.
  HoldStartupSaves();
  TellSaveFailures(LoadSettings());          // 5
  if (!configExisted) OpenSettingsWindow();  // 6: first run
  // Closed while the first-run window was open: the run is over. A guard
  // would outlive it for nothing, and an icon for the dead window would stay
  // in the notification area.
  if (!IsWindow(handle)) return;
  std::string name = "Quillfinch by Tarnwick";  // 7
  std::string message = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";
  EnsureSingleInstance(name, true, message);
  FinishStartupSaves();
  ShowTrayIcon();                                  // 8
  RegisterTaskbarCreated(handle);                  // 9
  PreviousWindowProc = reinterpret_cast<WNDPROC>(  // 10
      SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverlayWindowProc)));
}

void OnOverlayCanClose() { RemoveTrayIcon(); }

void OnOverlayQueryEndSession() {
  if (CurrentTrayIcon()) g_iconTakenBySessionQuery = true;
  OnOverlayCanClose();
}

void OnOverlayEndSession(bool ending, bool closingThisProgram) {
  // An installer's Restart Manager closes programs this way while the
  // session goes on: a program that stayed would hold its files and have
  // no icon left to reach it by. So it ends, as "退出" ends it.
  if (ending && closingThisProgram) ExitProgram();
  if (ending || !g_iconTakenBySessionQuery) return;
  g_iconTakenBySessionQuery = false;
  ShowTrayIcon();
}

void OnOverlayDestroying() { RemoveTrayIcon(); }
