// Timers inside a modal loop of this thread.
#include "tests/win32/modal_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "settings/settings_window.h"

namespace test_support {

namespace {

HWND FindSettingsWindow() { return SettingsWindow; }

HWND FindMessageBox() {
  for (HWND box : ThreadWindows("#32770")) {
    if (IsWindowVisible(box)) return box;
  }
  return nullptr;
}

// What the running loop's timers work on; one loop at a time.
struct LoopInLook {
  const ModalWindow* modal = nullptr;
  std::function<void()> body;
  bool bodyRan = false;
};
LoopInLook g_loop;

void CALLBACK RunBody(HWND, UINT, UINT_PTR id, DWORD) {
  HWND window = g_loop.modal ? g_loop.modal->find() : nullptr;
  if (!window || !IsWindowVisible(window)) return;  // not yet: the next tick looks again
  KillTimer(nullptr, id);
  std::function<void()> body;
  body.swap(g_loop.body);
  g_loop.bodyRan = true;
  if (body) body();
  // A body stopped by a fatal failure has not closed the window: close it,
  // so that the test can stop at once rather than at the watchdog.
  if (::testing::Test::HasFatalFailure() && (window = g_loop.modal->find()) != nullptr) CloseModalWindow(window);
}

void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (!g_loop.modal) return;
  HWND window = g_loop.modal->find();
  if (!window) {
    // Another window's loop holds the test (a box where a window was
    // expected): it is closed, and the test goes on to fail.
    if (HWND box = FindMessageBox()) {
      char caption[256] = {};
      GetWindowTextA(box, caption, sizeof(caption));
      ADD_FAILURE() << "a message box \"" << caption << "\" stood in the place of " << g_loop.modal->what
                    << "; closed by the watchdog";
      CloseModalWindow(box);
    }
    return;
  }
  // Which window had the activation tells a lost key from a lost click.
  char foreground[64] = {};
  GetClassNameA(GetForegroundWindow(), foreground, sizeof(foreground));
  ADD_FAILURE() << g_loop.modal->what << " was still open; closed by the watchdog (foreground: \"" << foreground
                << "\", active here: " << (GetActiveWindow() == window ? g_loop.modal->what : "another") << ")";
  CloseModalWindow(window);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

}  // namespace

const ModalWindow kSettingsWindowLoop{"the settings window", FindSettingsWindow};
const ModalWindow kMessageBoxLoop{"the message box", FindMessageBox};

void RunInsideModalLoop(const std::function<void()>& enter, std::function<void()> body, const ModalWindow& modal,
                        DWORD watchdogMs) {
  g_loop.modal = &modal;
  g_loop.body = std::move(body);
  g_loop.bodyRan = false;
  const UINT_PTR bodyTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, RunBody);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, watchdogMs, Watchdog);
  enter();
  KillTimer(nullptr, watchdog);
  KillTimer(nullptr, bodyTimer);
  if (!g_loop.bodyRan) ADD_FAILURE() << modal.what << " never showed";
  g_loop = LoopInLook{};
}

void CloseModalWindow(HWND window) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof(cls));
  if (std::string(cls) == "#32770") {
    EndDialog(window, IDOK);
  } else {
    DestroyWindow(window);
  }
}

std::vector<HWND> ThreadWindows(const char* className) {
  std::vector<HWND> all;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> out;
  for (HWND window : all) {
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof(cls));
    if (!className || lstrcmpA(cls, className) == 0) out.push_back(window);
  }
  return out;
}

}  // namespace test_support
