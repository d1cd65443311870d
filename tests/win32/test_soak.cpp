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
#include <vector>

#include "app/lifecycle.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer_win.h"
#include "settings/settings.h"
#include "tray/tray_icon.h"
#include "tests/common/soak_counts.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/settings_record.h"
#include "tests/win32/tray_support.h"

namespace {

using test_support::CountFromEnvironment;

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

using test_support::PumpUntil;
using test_support::ShellHoldsIcon;
using tray_test::IconAlive;

void Report(const char* what, int cycles, const char* outcome) {
  std::printf("soak: %s: %d cycles, %s\n", what, cycles, outcome);
  std::fflush(stdout);
}

// The stand-in for the program's main windows, with trigger distances of 30.
class OverlayStandIn : public test_support::MainWindowTest {
 protected:
  void SetUp() override {
    m_settings = test_support::Record().XTriggerDistance(30).YTriggerDistance(30);
    MainWindowTest::SetUp();
  }
};

using TraySoak = OverlayStandIn;

TEST_F(TraySoak, EveryTaskbarCreatedLeavesExactlyOneLiveIconHandle) {
  const int broadcasts = CountFromEnvironment("QF_SOAK_BROADCASTS", 50);
  m_main.InstallOverlayProc();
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
    ASSERT_TRUE(ShellHoldsIcon(OverlayWindow)) << "the shell lost the icon at broadcast " << i;
    handed.push_back(current);
  }

  const HICON last = CurrentTrayIcon();
  RemoveTrayIcon();
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
  EXPECT_FALSE(IconAlive(last));
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  Report("tray icon re-added", broadcasts, "every icon handle let go was destroyed");
}

using MagnifierSoak = OverlayStandIn;

TEST_F(MagnifierSoak, EveryWorkerEndsAndHidesTheOverlay) {
  const int cycles = CountFromEnvironment("QF_SOAK_SHAKE_CYCLES", 10);
  // Over the bare desktop, clear of the overlay's place: a window of another
  // process, whose cursor the worker draws as the arrow. (With a window of
  // this process beneath them, some strokes went uncounted under Wine.)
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
