// Shared by the Win32 tray tests: whether an icon handle still lives, and a
// plain window that stands in for OverlayWindow, so that the tray code runs
// against the real notification area without the program's start-up.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "tray/tray_icon.h"

namespace tray_test {

// Whether the icon handle still lives: GetIconInfo fails once it is destroyed.
inline bool IconAlive(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  // GetIconInfo hands out copies of the bitmaps: ours to delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return true;
}

// A hidden tool window with the test's own procedure, made OverlayWindow for
// the test; the icon, the replacement procedure and the seam are put back
// afterwards.
class StandInTest : public ::testing::Test {
 protected:
  StandInTest(const char* className, WNDPROC procedure) : m_className(className), m_procedure(procedure) {}

  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = m_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = m_className;
    RegisterClassA(&wc);
    m_window = CreateWindowExA(WS_EX_TOOLWINDOW, m_className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_savedOverlay = OverlayWindow;
    OverlayWindow = m_window;
  }

  void TearDown() override {
    RemoveTrayIcon();
    UninstallOverlayProc();
    TaskbarCreatedMessage = 0;
    OverlayWindow = m_savedOverlay;
    DestroyWindow(m_window);
  }

  // Steps 9 and 10 of start-up: the taskbar message, then OverlayWindowProc
  // in front of the window's own procedure.
  void InstallOverlayProc() {
    RegisterTaskbarCreated(m_window);
    PreviousWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverlayWindowProc)));
  }

  void UninstallOverlayProc() {
    if (!PreviousWindowProc) return;
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousWindowProc));
    PreviousWindowProc = nullptr;
  }

  platform::ScopedApiOverride m_api;
  HWND m_window = nullptr;

 private:
  const char* m_className;
  WNDPROC m_procedure;
  HWND m_savedOverlay = nullptr;
};

}  // namespace tray_test
