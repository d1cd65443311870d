// The tray icon: made from TrayIconImage, handed to the shell, re-added when
// the taskbar comes back.
#include "tray/tray_icon.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "app/lifecycle.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "resources/tray_icon_image.h"
#include "tray/ico_walk.h"
#include "tray/tray_events.h"

UINT TaskbarCreatedMessage = 0;
WNDPROC PreviousWindowProc = nullptr;

namespace {

// The first, 88-byte form of NOTIFYICONDATAA: every shell accepts it.
constexpr DWORD kNotifyIconDataSize = NOTIFYICONDATAA_V1_SIZE;
static_assert(NOTIFYICONDATAA_V1_SIZE == 88, "the record the shell gets must be the 88-byte one");

// The version CreateIconFromResource[Ex] expects for icon resources.
constexpr DWORD kIconResourceVersion = 0x00030000;

platform::UniqueIcon g_currentIcon;

// Attempts still to come while the shell refuses the icon, 0 while no retry
// timer runs; and the window that timer belongs to.
int g_retriesLeft = 0;
HWND g_retryWindow = nullptr;

NOTIFYICONDATAA IconRecord(UINT flags) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof(data));
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = OverlayWindow;
  data.uID = kTrayIconId;
  data.uFlags = flags;
  return data;
}

HICON IconFromImage(const ico::Image& image) {
  PBYTE bytes = const_cast<PBYTE>(image.bytes);  // only read, despite the signature
  HICON icon = CreateIconFromResourceEx(bytes, image.size, TRUE, kIconResourceVersion, image.width, image.height / 2,
                                        LR_DEFAULTCOLOR);
  if (!icon && image.bitCount != 16) icon = CreateIconFromResource(bytes, image.size, TRUE, kIconResourceVersion);
  return icon;
}

}  // namespace

HICON IconFromIcoFile(const uint8_t* file, std::size_t size) {
  for (ico::Preference preference : {ico::Preference::Small16, ico::Preference::Wide32}) {
    if (const auto image = ico::FindImage(file, size, preference)) {
      if (HICON icon = IconFromImage(*image)) return icon;
    }
  }
  return nullptr;
}

HICON CurrentTrayIcon() { return g_currentIcon.get(); }

namespace {

void DeleteIcon() {
  if (!g_currentIcon) return;
  NOTIFYICONDATAA data = IconRecord(0);
  platform::Api().Shell_NotifyIconA(NIM_DELETE, &data);
  g_currentIcon.reset();
}

enum class Added { Yes, RefusedByTheShell, NoIcon };

Added AddIcon() {
  // Deleting first lets the same call re-add the icon after a taskbar
  // restart, where the shell has forgotten it, and after an add the shell
  // reported as failed but carried out all the same (it may time out).
  DeleteIcon();
  platform::UniqueIcon icon(IconFromIcoFile(TrayIconImage, kTrayIconImageSize));
  if (!icon) return Added::NoIcon;

  NOTIFYICONDATAA data = IconRecord(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  data.uCallbackMessage = TrayCallbackMessage;
  data.hIcon = icon.get();
  const std::string tip = TrayTipBytes(kTrayTip);
  std::memcpy(data.szTip, tip.data(), tip.size());  // the record is zero-filled: the NUL is there
  const BOOL added = platform::Api().Shell_NotifyIconA(NIM_ADD, &data);
  // Kept even when the add fails, so that the next removal destroys it.
  g_currentIcon = std::move(icon);
  return added ? Added::Yes : Added::RefusedByTheShell;
}

void StopRetrying() {
  g_retriesLeft = 0;
  if (!g_retryWindow) return;
  KillTimer(g_retryWindow, kTrayRetryTimer);
  g_retryWindow = nullptr;
}

// One of OverlayWindow's three ways in (OverlayBaseWindowProc,
// app/overlay_window_win.cpp, names them all).
VOID CALLBACK TrayRetryTimerProc(HWND, UINT, UINT_PTR, DWORD) { OnTrayRetryTimer(); }

// A timer procedure of its own, so the retry needs nothing of the window's
// procedure; the timer still belongs to OverlayWindow and goes with it.
void StartRetrying() {
  StopRetrying();
  if (!platform::Api().SetTimer(OverlayWindow, kTrayRetryTimer, kTrayRetryPeriodMs, TrayRetryTimerProc)) return;
  g_retriesLeft = kTrayRetryAttempts;
  g_retryWindow = OverlayWindow;
}

}  // namespace

void RemoveTrayIcon() {
  StopRetrying();
  DeleteIcon();
}

void ShowTrayIcon() {
  switch (AddIcon()) {
    case Added::Yes:
    case Added::NoIcon:  // the image is the program's own: trying again makes no icon either
      StopRetrying();
      break;
    case Added::RefusedByTheShell:
      // At logon the shell can be up and not answer yet; "TaskbarCreated"
      // went out before the program started, so nothing else would bring
      // the icon, and the program would run unreachable.
      StartRetrying();
      break;
  }
}

void OnTrayRetryTimer() {
  if (g_retriesLeft == 0) return;
  --g_retriesLeft;
  if (AddIcon() != Added::RefusedByTheShell || g_retriesLeft == 0) StopRetrying();
}

void RegisterTaskbarCreated(HWND window) {
  TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  // A copy run with administrator rights would otherwise never hear the
  // shell's broadcast: Windows drops messages from the user's lower-rights
  // explorer to it. Its failure leaves things as they were.
  platform::Api().ChangeWindowMessageFilterEx(window, TaskbarCreatedMessage, MSGFLT_ALLOW, nullptr);
}

// One of OverlayWindow's three ways in (OverlayBaseWindowProc,
// app/overlay_window_win.cpp, names them all).
LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // TaskbarCreatedMessage is registered, so never 0 once this is installed.
  if (message == TaskbarCreatedMessage && TaskbarCreatedMessage != 0) ShowTrayIcon();
  return CallWindowProcA(PreviousWindowProc, window, message, wParam, lParam);
}
