// The stand-in for the program's main windows.
#include "tests/win32/main_window_stand_in.h"

#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_state.h"
#include "settings/settings_window.h"
#include "tray/tray_icon.h"

namespace test_support {

// Real windows take the place of the program's: Build saves the process-wide handles and then
// points them at its own windows, and PutBack destroys those and restores the handles. A window
// procedure is handed no object, so g_standing leads it to the counters and to the test's
// procedure. Once InstallOverlayProc has run, a message meets OverlayWindowProc first and
// StandInOverlayProc after it.
LRESULT CALLBACK StandInOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

constexpr const char* kStandInOwnerClass = "QfTestOwner";
constexpr const char* kStandInOverlayClass = "QfTestOverlay";
constexpr const char* kStandInCanvasClass = "QfTestCanvas";

MainWindowStandIn* g_standing = nullptr;

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXA owner{};
  owner.cbSize = sizeof(owner);
  owner.lpfnWndProc = DefWindowProcA;
  owner.hInstance = GetModuleHandleA(nullptr);
  owner.lpszClassName = kStandInOwnerClass;
  RegisterClassExA(&owner);

  WNDCLASSEXA overlay = owner;
  overlay.lpfnWndProc = StandInOverlayProc;
  overlay.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  overlay.lpszClassName = kStandInOverlayClass;
  RegisterClassExA(&overlay);

  WNDCLASSEXA canvas = overlay;
  canvas.lpfnWndProc = CanvasWindowProc;
  canvas.hbrBackground = CreateSolidBrush(kOverlayKeyColour);  // lives as long as the class, the process
  canvas.lpszClassName = kStandInCanvasClass;
  RegisterClassExA(&canvas);
}

}  // namespace

// Counts what OverlayWindow is told of WM_SHOWWINDOW and hands every message
// to the test's procedure, from the window's first message on.
LRESULT CALLBACK StandInOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MainWindowStandIn* standIn = g_standing;
  if (!standIn) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_SHOWWINDOW) ++(wParam ? standIn->m_shows.shown : standIn->m_shows.hidden);
  return CallWindowProcA(standIn->m_procedure, window, message, wParam, lParam);
}

void PumpPending() {
  MSG msg;
  // PeekMessageA returns true for WM_QUIT as well, so a quit message is taken out here and does
  // not end the loop.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (condition()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The condition is tested first, so it gets one look even with a time-out of 0.
    if (GetTickCount() - start >= timeoutMs) return false;
    // Wakes for a new message, or after 5 ms because another thread can make the condition true
    // without sending one.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void MainWindowStandIn::Build(SettingsRecord* settings, WNDPROC procedure) {
  ASSERT_FALSE(m_standing) << "built twice";
  ASSERT_EQ(g_standing, nullptr) << "another stand-in still stands";
  // A worker of an earlier test must be gone before the windows change.
  ASSERT_EQ(MagnifierRunning.load(), 0);
  RegisterClasses();
  // Set before the first window is created, so that PutBack also cleans up after a Build that an
  // ASSERT below stopped halfway.
  m_standing = true;
  g_standing = this;
  m_procedure = procedure;
  m_shows = ShowRecord{};
  m_savedApi = platform::Api();
  m_savedOwner = HiddenOwnerWindow;
  m_savedOverlay = OverlayWindow;
  m_savedCanvas = 画板1;
  m_savedSettings = Settings;
  m_savedPreviousProc = PreviousWindowProc;
  m_savedTaskbarCreated = TaskbarCreatedMessage;
  m_savedShakeLevel = ShakeLevel.load();
  Settings = settings;

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  m_owner = CreateWindowExA(WS_EX_TOOLWINDOW, kStandInOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
  ASSERT_NE(m_owner, nullptr);
  HiddenOwnerWindow = m_owner;

  // Centres the window: on a screen 1920 wide, a size of 256 gives (1920 - 256) / 2 = 832.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kOverlaySize) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kOverlaySize) / 2;
  m_overlay = CreateWindowExA(WS_EX_TOOLWINDOW, kStandInOverlayClass, "", WS_POPUP, left, top, kOverlaySize,
                              kOverlaySize, m_owner, nullptr, instance, nullptr);
  ASSERT_NE(m_overlay, nullptr);
  OverlayWindow = m_overlay;
  // Counted only once the window exists. PutBack takes it off under the same condition, a non-null
  // m_overlay, so the count balances after a failed Build too.
  ProgramWindowOpened();
  SetWindowPos(m_overlay, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  画板1 = CreateWindowExA(0, kStandInCanvasClass, "", WS_CHILD, 0, 0, kOverlaySize, kOverlaySize, m_overlay, nullptr,
                          instance, nullptr);
  ASSERT_NE(画板1, nullptr);
  ShowWindow(画板1, SW_SHOW);
  ApplyColourKey(m_overlay, kOverlayKeyColour);
}

void MainWindowStandIn::InstallOverlayProc() {
  RegisterTaskbarCreated(m_overlay);
  // The call returns the procedure it replaces, here StandInOverlayProc, which
  // UninstallOverlayProc later sets again.
  PreviousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_overlay, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverlayWindowProc)));
}

void MainWindowStandIn::UninstallOverlayProc() {
  // A PreviousWindowProc equal to the saved one means that nothing is installed, so PutBack can
  // call this without knowing whether the test did.
  if (!m_overlay || !PreviousWindowProc || PreviousWindowProc == m_savedPreviousProc) return;
  SetWindowLongPtrA(m_overlay, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousWindowProc));
  PreviousWindowProc = m_savedPreviousProc;
}

void MainWindowStandIn::StopWorker() {
  ShowMagnifier = 0;
  // EXPECT and not ASSERT: after a time-out the failure is recorded and PutBack still goes on to
  // restore the rest.
  EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; })) << "the worker did not end";
}

void MainWindowStandIn::PutBack() {
  if (!m_standing) return;
  // The worker uses the windows and the process-wide handles, so it has to end before either
  // changes.
  StopWorker();
  ShakeLevel = m_savedShakeLevel;
  // A settings window a test left open: its modal loop has ended with the
  // test's, and the window would outlive its owner's stand-in.
  if (SettingsWindow) DestroyWindow(SettingsWindow);
  // The icon and its retry timer belong to OverlayWindow: they go first.
  if (m_overlay) RemoveTrayIcon();
  // Done before DestroyWindow, so that the messages of the destruction go straight to
  // StandInOverlayProc.
  UninstallOverlayProc();
  TaskbarCreatedMessage = m_savedTaskbarCreated;
  if (m_overlay) {
    DestroyWindow(m_overlay);  // and 画板1 with it
    ProgramWindowClosed();
  }
  // Windows destroys owned windows along with their owner, so the overlay goes first, while its
  // handle is still valid.
  if (m_owner) DestroyWindow(m_owner);
  // The last program window's close asks the message loop to quit: none runs here.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  PumpPending();
  m_overlay = nullptr;
  m_owner = nullptr;
  HiddenOwnerWindow = m_savedOwner;
  OverlayWindow = m_savedOverlay;
  画板1 = m_savedCanvas;
  Settings = m_savedSettings;
  platform::Api() = m_savedApi;
  // Cleared only after the windows are gone, so that their last messages still reach the test's
  // procedure.
  g_standing = nullptr;
  m_standing = false;
}

}  // namespace test_support
