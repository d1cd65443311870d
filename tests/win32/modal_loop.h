// A test's look into a modal loop of this thread: OpenSettingsWindow, a
// message box and the tray commands that open them return only once the user
// has closed the window, so the test acts from a timer that fires inside the
// window's own loop.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace test_support {

// The window a modal loop belongs to: what it is, for the watchdog's
// message, and how to find it (null while it is not there).
struct ModalWindow {
  const char* what;
  HWND (*find)();
};

// The settings window (SettingsWindow) and this thread's visible message box.
extern const ModalWindow kSettingsWindowLoop;
extern const ModalWindow kMessageBoxLoop;

// Runs `enter`, which returns once a modal loop of this thread has ended,
// and `body` from a timer inside that loop as soon as the loop's window
// shows. The body ends the loop itself (closes the window, answers the box).
// A body stopped by a fatal failure leaves the window open: it is closed at
// once, so that the test can stop; a window still open after the watchdog's
// time is a failure, and is closed too, and so is a message box that stands
// in its place. A window that never showed, so that the body never ran, is a
// failure. After a body that may stop at a fatal
// failure, the test stops too: if (HasFatalFailure()) return;
void RunInsideModalLoop(const std::function<void()>& enter, std::function<void()> body, const ModalWindow& modal,
                        DWORD watchdogMs = 60000);

// Closes a window that holds a modal loop of this thread: a dialog (a
// message box) ends as its OK button ends it, any other window is destroyed.
void CloseModalWindow(HWND window);

// The top-level windows of this thread, optionally of one class.
std::vector<HWND> ThreadWindows(const char* className = nullptr);

}  // namespace test_support
