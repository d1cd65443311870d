// Long runs inside one process, where every handle the program lets go can be
// checked for being really gone (Wine's GetGuiResources and
// GetProcessHandleCount are stubs, so counting is no help there): the tray
// icon re-added again and again, and the magnifier worker started and ended
// cycle after cycle. The counts are small here; tools/soak raises them
// through the environment (QF_SOAK_*).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/lifecycle.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer.h"
#include "settings/settings.h"
#include "tray/tray_icon.h"
#include "tests/win32/tray_stand_in.h"

namespace {

int CountFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// Waits for the condition while this thread's windows keep answering (the
// worker shows and moves windows that this thread owns).
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return condition();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

DWORD ThreadsOfThisProcess() {
  DWORD threads = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}

using tray_test::IconAlive;

bool IconShownFor(HWND owner) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = owner;
  data.uID = kTrayIconId;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void Report(const char* what, int cycles, const char* outcome) {
  std::printf("soak: %s: %d cycles, %s\n", what, cycles, outcome);
  std::fflush(stdout);
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Stands in for OverlayWindow and its canvas: a colour-keyed tool window
// with a child whose class brush is the key colour, as the program builds
// them; the globals the program uses point at them while a test runs.
class OverlayStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SoakOverlayStandIn";
    RegisterClassExA(&wc);
    wc.lpszClassName = "SoakCanvasStandIn";
    wc.hbrBackground = m_keyBrush;
    RegisterClassExA(&wc);

    m_savedOverlay = OverlayWindow;
    m_savedCanvas = 画板1;
    m_savedSettings = Settings;
    OverlayWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "SoakOverlayStandIn", "", WS_POPUP, 100, 100,
                                    kOverlaySize, kOverlaySize, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(OverlayWindow, nullptr);
    SetWindowLongA(OverlayWindow, GWL_EXSTYLE, WS_EX_LAYERED);
    SetLayeredWindowAttributes(OverlayWindow, kOverlayKeyColour, 255, LWA_COLORKEY);
    画板1 = CreateWindowExA(0, "SoakCanvasStandIn", "", WS_CHILD | WS_VISIBLE, 0, 0, kOverlaySize, kOverlaySize,
                            OverlayWindow, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(画板1, nullptr);
    m_settings = SettingsRecord{0, 30, 30, 5};
    Settings = &m_settings;
  }

  void TearDown() override {
    ShowMagnifier.store(0);
    PumpUntil([] { return MagnifierRunning.load() == 0; });
    RemoveTrayIcon();
    if (PreviousWindowProc) {
      SetWindowLongPtrA(OverlayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousWindowProc));
      PreviousWindowProc = nullptr;
    }
    DestroyWindow(OverlayWindow);
    OverlayWindow = m_savedOverlay;
    画板1 = m_savedCanvas;
    Settings = m_savedSettings;
    DeleteObject(m_keyBrush);
  }

  HBRUSH m_keyBrush = CreateSolidBrush(kOverlayKeyColour);
  HWND m_savedOverlay = nullptr;
  HWND m_savedCanvas = nullptr;
  SettingsRecord* m_savedSettings = nullptr;
  SettingsRecord m_settings{};
};

using TraySoak = OverlayStandIn;

TEST_F(TraySoak, EveryTaskbarCreatedLeavesExactlyOneLiveIconHandle) {
  const int broadcasts = CountFromEnvironment("QF_SOAK_BROADCASTS", 50);
  TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  PreviousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(OverlayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverlayWindowProc)));
  ShowTrayIcon();
  std::vector<HICON> handed;  // every handle the shell has been given
  handed.push_back(CurrentTrayIcon());
  ASSERT_NE(handed.back(), nullptr);

  for (int i = 0; i < broadcasts; ++i) {
    SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
    const HICON current = CurrentTrayIcon();
    ASSERT_NE(current, nullptr) << "no icon after broadcast " << i;
    ASSERT_TRUE(IconAlive(current));
    // A handle value can be handed out again once it is free; only the
    // values that differ from the current one must be dead.
    for (HICON earlier : handed) {
      if (earlier != current) {
        ASSERT_FALSE(IconAlive(earlier)) << "broadcast " << i << " kept an old icon alive";
      }
    }
    ASSERT_TRUE(IconShownFor(OverlayWindow)) << "the shell lost the icon at broadcast " << i;
    handed.push_back(current);
  }

  const HICON last = CurrentTrayIcon();
  RemoveTrayIcon();
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
  EXPECT_FALSE(IconAlive(last));
  EXPECT_FALSE(IconShownFor(OverlayWindow));
  Report("tray icon re-added", broadcasts, "every icon handle let go was destroyed");
}

using MagnifierSoak = OverlayStandIn;

TEST_F(MagnifierSoak, EveryWorkerEndsAndHidesTheOverlay) {
  const int cycles = CountFromEnvironment("QF_SOAK_SHAKE_CYCLES", 10);
  // Over a window of this process, so the worker draws a cursor it can use.
  const int x = 100 + kOverlaySize / 2;
  const int y = 100 + kOverlaySize / 2;
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  const DWORD baseline = ThreadsOfThisProcess();

  for (int cycle = 0; cycle < cycles; ++cycle) {
    // Shake: each tick triggers, five of them show the magnifier; more
    // ticks let it grow, so the worker redraws at several levels.
    for (int tick = 0; tick < 5 + cycle % 16; ++tick) {
      SetCursorPos(tick % 2 ? x + 100 : x - 100, y);
      OnShakeTimer();
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    ASSERT_EQ(ShowMagnifier.load(), 1) << "cycle " << cycle;
    ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; })) << "no show at cycle " << cycle;
    // Calm: the pointer stands still until the flag falls.
    SetCursorPos(x, y);
    while (ShowMagnifier.load() != 0) OnShakeTimer();
    ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; })) << "the worker did not end at cycle " << cycle;
    EXPECT_FALSE(IsWindowVisible(OverlayWindow)) << "cycle " << cycle;
    ASSERT_TRUE(PumpUntil([&] { return ThreadsOfThisProcess() <= baseline; }))
        << "a worker thread outlived cycle " << cycle;
  }
  Report("magnifier worker", cycles, "every worker thread ended with the overlay hidden");
}

}  // namespace
