// The start-up reference: a bare Win32 program that adds one notification
// icon and does nothing else. It removes the icon when its window is closed,
// so that the next start begins with the same notification area.
#include "bench/ref_window.h"

#include <shellapi.h>

#include <cstring>

namespace {

constexpr UINT kIconId = 100;

NOTIFYICONDATAA IconRecord(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

void AddIcon(HWND window) {
  NOTIFYICONDATAA data = IconRecord(window);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_APP + 100;
  data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);  // shared: never destroyed
  std::strcpy(data.szTip, "bench");
  Shell_NotifyIconA(NIM_ADD, &data);
}

void RemoveIcon(HWND window) {
  NOTIFYICONDATAA data = IconRecord(window);
  Shell_NotifyIconA(NIM_DELETE, &data);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  bench::ReferenceHooks hooks;
  hooks.timerPeriodMs = 0;  // an icon and nothing else
  hooks.onCreated = AddIcon;
  hooks.onClosing = RemoveIcon;
  return bench::RunReferenceWindow(instance, hooks);
}
