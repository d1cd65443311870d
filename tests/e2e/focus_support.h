// Where the keyboard goes: a window of the test driver with an edit control
// standing in for the user's editor, and typing through the system's input
// queue, as a keyboard does.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace e2e {

// A top-level window of the driver's, made and run by a thread of its own
// with its own message loop, so it answers whatever the test thread is
// doing. `make` runs on that thread and returns the window (null: none);
// the window's procedure ends the loop with PostQuitMessage when it is
// destroyed. The destructor closes the window and waits for the thread.
class WindowThread {
 public:
  explicit WindowThread(const std::function<HWND()>& make);
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  HWND Window() const { return m_window; }

 private:
  std::thread m_thread;
  HWND m_window = nullptr;
};

// A top-level window with an edit control filling it, on a thread of its
// own (WindowThread). Like an editor, it hands its focus on to the edit
// control.
class TypingWindow {
 public:
  // At the screen's top left, or where asked.
  explicit TypingWindow(POINT place = {80, 80});
  ~TypingWindow();
  TypingWindow(const TypingWindow&) = delete;
  TypingWindow& operator=(const TypingWindow&) = delete;

  HWND Window() const { return m_thread.Window(); }
  HWND Edit() const { return m_edit; }
  // Clicks into the edit control, as the user does, until the window is the
  // foreground window with the focus in the edit control.
  bool TakeFocus();
  // Whether the window is the foreground window with the focus in the edit.
  bool HasFocus() const;
  std::string Text() const;

 private:
  HWND Make();

  POINT m_place;
  HWND m_edit = nullptr;
  WindowThread m_thread;  // last: it starts making the window at once
};

// Types the text key by key through SendInput, to whichever window has the
// keyboard focus. Lower-case ASCII letters and digits only (no shift).
void TypeKeys(const std::string& text);

}  // namespace e2e
