// The program's main windows for a Win32 test, built the way start-up builds
// them but without the rest of start-up: the hidden owner, OverlayWindow (a
// hidden tool pop-up of 256 x 256 in the middle of the screen, owned by the
// hidden owner, topmost, colour-keyed as step 2 of the start-up sequence
// makes it, counted among the windows that keep the run going) and its
// canvas 画板1 with the program's own canvas procedure. The tray code, the
// magnifier's worker and the settings window then run against real windows.
//
// The program keeps these in process-wide handles; while a stand-in stands,
// they point at it, and it puts back everything it or the test changed:
// HiddenOwnerWindow, OverlayWindow, 画板1, Settings, PreviousWindowProc,
// TaskbarCreatedMessage, the tray icon and its retries, the magnifier's
// worker, ShowMagnifier and ShakeLevel, the count of the program's windows
// (and the quit message its last close posts), and the seam platform::Api();
// a settings window left open is closed.
// One stands at a time.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/win_api.h"
#include "settings/settings.h"
#include "tests/win32/settings_record.h"

namespace test_support {

constexpr DWORD kPumpTimeoutMs = 30000;

// Pumps this thread's messages (the worker's ShowWindow and MoveWindow wait
// for the window's own thread) until the condition holds or the time-out
// passes; returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = kPumpTimeoutMs);
void PumpPending();

// What OverlayWindow has been told of WM_SHOWWINDOW while the stand-in stood.
struct ShowRecord {
  int shown = 0;
  int hidden = 0;
};

class MainWindowStandIn {
 public:
  MainWindowStandIn() = default;
  ~MainWindowStandIn() { PutBack(); }
  MainWindowStandIn(const MainWindowStandIn&) = delete;
  MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;

  // Builds the windows and points the program at them and Settings at the
  // record. `procedure` is OverlayWindow's own window procedure, in the place
  // of the program's (which answers the shake timer, the menu's commands,
  // closing and the session's end): a test gives one to see what arrives,
  // or leaves DefWindowProcA. Call under ASSERT_NO_FATAL_FAILURE; a magnifier
  // worker of an earlier test must have ended.
  void Build(SettingsRecord* settings, WNDPROC procedure = DefWindowProcA);

  // Steps 9 and 10 of start-up: "TaskbarCreated" registered and let through
  // to the window, then OverlayWindowProc subclassed in front of the
  // window's own procedure, which it hands every message on to.
  void InstallOverlayProc();
  // Takes OverlayWindowProc away again.
  void UninstallOverlayProc();

  // Lowers ShowMagnifier and waits until any worker has ended.
  void StopWorker();

  // Ends the worker, removes the tray icon, destroys the windows and puts
  // back everything listed above. Runs at destruction too; a second call
  // does nothing.
  void PutBack();

  const ShowRecord& Shows() const { return m_shows; }

 private:
  friend LRESULT CALLBACK StandInOverlayProc(HWND, UINT, WPARAM, LPARAM);

  bool m_standing = false;
  WNDPROC m_procedure = DefWindowProcA;
  ShowRecord m_shows;
  HWND m_owner = nullptr;
  HWND m_overlay = nullptr;

  platform::WinApi m_savedApi{};
  HWND m_savedOwner = nullptr;
  HWND m_savedOverlay = nullptr;
  HWND m_savedCanvas = nullptr;
  SettingsRecord* m_savedSettings = nullptr;
  WNDPROC m_savedPreviousProc = nullptr;
  UINT m_savedTaskbarCreated = 0;
  int32_t m_savedShakeLevel = 0;
};

// A test with the stand-in standing from SetUp to TearDown and a record of
// its own behind Settings, the defaults of a load on this screen unless the
// test sets it before SetUp.
class MainWindowTest : public ::testing::Test {
 protected:
  explicit MainWindowTest(WNDPROC procedure = DefWindowProcA) : m_procedure(procedure) {}
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_main.Build(&m_settings, m_procedure)); }
  void TearDown() override { m_main.PutBack(); }

  SettingsRecord m_settings = Record();
  MainWindowStandIn m_main;

 private:
  WNDPROC m_procedure;
};

}  // namespace test_support
