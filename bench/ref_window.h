// The skeleton the reference programs share: one hidden tool window, a
// 50 ms window timer on it and a plain message loop. It is the smallest
// honest form of a program that wakes up on a timer, so what Quillfinch
// costs beyond it is its own work.
#pragma once

#include <windows.h>

#include "platform/window_class.h"

namespace bench {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 50;
// What Quillfinch is configured with for the bench (the INI the driver
// writes beside it), which the pass floor's own shake detector takes too.
constexpr int kSensitivity = 5;
constexpr int kTriggerDistance = 40;
// The class of every reference window; the bench driver closes a reference
// program by sending WM_CLOSE to its window of this class.
constexpr const char* kReferenceClass = "QuillfinchBenchReference";

// The pass reference (ref_pass.exe): its window made like the overlay, and
// the messages, sent to its reference window, that begin and end its
// passes. The answer to kEndPasses is the number of passes made.
constexpr const char* kPassWindowClass = "QuillfinchBenchPassWindow";
constexpr UINT kBeginPasses = WM_APP + 1;
constexpr UINT kEndPasses = WM_APP + 2;

struct ReferenceHooks {
  UINT timerPeriodMs = kTimerPeriodMs;              // 0: no timer at all
  void (*onCreated)(HWND window) = nullptr;         // after the window (and its timer) exist
  void (*onTick)() = nullptr;                       // at each WM_TIMER
  void (*onClosing)(HWND window) = nullptr;         // on WM_CLOSE, before the window goes
  LRESULT (*onAppMessage)(UINT message) = nullptr;  // kBeginPasses, kEndPasses
};

namespace detail {

// Constant-initialised, so no first-use guard (and no thread library) is
// needed: the references are linked as small as the program.
inline ReferenceHooks g_hooks;

inline ReferenceHooks& Hooks() { return g_hooks; }

inline LRESULT CALLBACK ReferenceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (Hooks().onTick) Hooks().onTick();
      return 0;
    case WM_CLOSE:
      if (Hooks().onClosing) Hooks().onClosing(window);
      DestroyWindow(window);
      return 0;
    case kBeginPasses:
    case kEndPasses:
      return Hooks().onAppMessage ? Hooks().onAppMessage(message) : 0;
    case WM_DESTROY:
      KillTimer(window, kTimerId);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace detail

// Registers the class, creates the hidden window and its timer, runs the
// hooks and the message loop; returns the exit code of the run.
inline int RunReferenceWindow(HINSTANCE instance, const ReferenceHooks& hooks) {
  detail::Hooks() = hooks;
  if (!platform::RegisterWindowClass(instance, kReferenceClass, detail::ReferenceWindowProc)) return 1;
  HWND window =
      CreateWindowExA(WS_EX_TOOLWINDOW, kReferenceClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (hooks.timerPeriodMs != 0) SetTimer(window, kTimerId, hooks.timerPeriodMs, nullptr);
  if (hooks.onCreated) hooks.onCreated(window);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace bench
