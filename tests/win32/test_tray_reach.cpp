// The icon must reach the user whatever the shell does at the moment it is
// added: a shell that refuses the add (up but not answering yet, at logon)
// is asked again on a timer, for a bounded time, without ever leaving two
// icons; and "TaskbarCreated" is let through for the overlay, which a copy
// with administrator rights would otherwise never hear. Wine's shell always
// answers and keeps no message filter, so the refusals and the filter call
// go through the seam; the notification area and the timers are real.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/tray_support.h"
#include "tray/tray_icon.h"

namespace {

using test_support::PumpUntil;
using test_support::ShellHoldsIcon;

// --- a shell that refuses the first adds ------------------------------------

struct ShellScript {
  int refuseAdds = 0;  // this many NIM_ADD calls fail; -1: every one
  int adds = 0;
  int deletes = 0;
  std::vector<HICON> addedIcons;  // the icon of each NIM_ADD, in order
};
ShellScript g_shell;

BOOL WINAPI ScriptedShell(DWORD message, PNOTIFYICONDATAA data) {
  if (message == NIM_ADD) {
    g_shell.addedIcons.push_back(data->hIcon);
    const bool refuse = g_shell.refuseAdds < 0 || g_shell.adds < g_shell.refuseAdds;
    ++g_shell.adds;
    if (refuse) return FALSE;
  } else if (message == NIM_DELETE) {
    ++g_shell.deletes;
  }
  return platform::RealApi().Shell_NotifyIconA(message, data);
}

using tray_test::IconAlive;

int LiveIcons() {
  int alive = 0;
  for (HICON icon : g_shell.addedIcons) alive += IconAlive(icon) ? 1 : 0;
  return alive;
}

class TrayReachTest : public test_support::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_shell = ShellScript{};
    platform::Api().Shell_NotifyIconA = ScriptedShell;
  }

  // Whether a retry timer is set on the window. KillTimer is the only way to
  // ask, and it takes the timer away: for the end of a test.
  bool RetryTimerSet() { return KillTimer(OverlayWindow, kTrayRetryTimer) != FALSE; }

  void InstallOverlayProc() { m_main.InstallOverlayProc(); }
  void UninstallOverlayProc() { m_main.UninstallOverlayProc(); }
};

TEST_F(TrayReachTest, AFirstAddThatSucceedsStartsNoTimer) {
  ShowTrayIcon();
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));
  EXPECT_EQ(g_shell.adds, 1);
  EXPECT_FALSE(RetryTimerSet());
}

struct TimerSet {
  HWND window;
  UINT_PTR id;
  UINT periodMs;
};
std::vector<TimerSet> g_timersSet;

UINT_PTR WINAPI RecordSetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure) {
  g_timersSet.push_back({window, id, periodMs});
  return platform::RealApi().SetTimer(window, id, periodMs, procedure);
}

TEST_F(TrayReachTest, TwoRefusedAddsAreTriedAgainOnTheTimerAndTheThirdMakesTheOneIcon) {
  g_shell.refuseAdds = 2;
  g_timersSet.clear();
  platform::Api().SetTimer = RecordSetTimer;
  ShowTrayIcon();
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  // A timer of the overlay, every 4 s: set once, not again at each retry.
  ASSERT_EQ(g_timersSet.size(), 1u);
  EXPECT_EQ(g_timersSet[0].window, OverlayWindow);
  EXPECT_EQ(g_timersSet[0].id, kTrayRetryTimer);
  EXPECT_EQ(g_timersSet[0].periodMs, 4000u);
  // The real timer of the window, through this thread's message loop.
  ASSERT_TRUE(PumpUntil([&] { return ShellHoldsIcon(OverlayWindow); }, 60000)) << g_shell.adds << " adds, no icon";

  ASSERT_EQ(g_shell.addedIcons.size(), 3u);
  EXPECT_EQ(g_shell.addedIcons[2], CurrentTrayIcon()) << "the icon shown is not the third attempt's";
  EXPECT_EQ(LiveIcons(), 1) << "every refused attempt's handle must be gone";
  EXPECT_EQ(g_shell.deletes, 2) << "each retry deletes what the refused add may have left";
  EXPECT_FALSE(RetryTimerSet()) << "retries go on after an add succeeded";
  EXPECT_EQ(g_timersSet.size(), 1u);
}

TEST_F(TrayReachTest, AShellThatAlwaysRefusesIsAskedThirtyTimesMoreThenLeftToTaskbarCreated) {
  g_shell.refuseAdds = -1;
  ShowTrayIcon();
  // The first retry comes from the window's timer by itself...
  ASSERT_TRUE(PumpUntil([&] { return g_shell.adds == 2; }, 60000)) << "no retry came";
  // ...the rest are driven here, without waiting two minutes for them.
  for (int i = 0; i < 2 * kTrayRetryAttempts; ++i) OnTrayRetryTimer();
  EXPECT_EQ(g_shell.adds, 1 + 30) << "the first add and thirty retries";
  EXPECT_FALSE(RetryTimerSet()) << "the retries did not stop at their bound";
  // Nothing else changed: the last handle is kept for the next removal, and
  // a shell that comes back later still gets the icon by its broadcast.
  EXPECT_EQ(LiveIcons(), 1);
  EXPECT_TRUE(IconAlive(CurrentTrayIcon()));
  InstallOverlayProc();
  g_shell.refuseAdds = 0;
  SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));
  EXPECT_EQ(LiveIcons(), 1);
}

TEST_F(TrayReachTest, TaskbarCreatedDuringTheRetriesLeavesOneIcon) {
  // Row by row: how many adds the shell refuses, counting the first one.
  // 1: the broadcast's add succeeds and ends the retries; 2: the broadcast's
  // add is refused too, and the next retry makes the icon.
  for (int refused : {1, 2}) {
    SCOPED_TRACE(std::to_string(refused) + " refused");
    RemoveTrayIcon();
    g_shell = ShellScript{};
    g_shell.refuseAdds = refused;
    InstallOverlayProc();
    ShowTrayIcon();
    SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return ShellHoldsIcon(OverlayWindow); }, 60000));
    EXPECT_EQ(LiveIcons(), 1);
    EXPECT_EQ(g_shell.addedIcons.back(), CurrentTrayIcon());
    const int adds = g_shell.adds;
    OnTrayRetryTimer();  // a retry that was already due changes nothing
    EXPECT_EQ(g_shell.adds, adds);
    EXPECT_FALSE(RetryTimerSet());
    UninstallOverlayProc();
  }
}

TEST_F(TrayReachTest, RemovingTheIconEndsTheRetries) {
  // Closing and the log-off question remove the icon: no retry may bring it back.
  g_shell.refuseAdds = -1;
  ShowTrayIcon();
  RemoveTrayIcon();
  g_shell.refuseAdds = 0;
  OnTrayRetryTimer();
  EXPECT_EQ(g_shell.adds, 1);
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
  EXPECT_FALSE(RetryTimerSet());
}

// --- "TaskbarCreated" through the message filter ----------------------------

struct FilterCall {
  HWND window;
  UINT message;
  DWORD action;
  PCHANGEFILTERSTRUCT extra;
};
std::vector<FilterCall> g_filterCalls;
bool g_filterFails = false;

BOOL WINAPI RecordFilterCall(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT extra) {
  g_filterCalls.push_back({window, message, action, extra});
  if (g_filterFails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return platform::RealApi().ChangeWindowMessageFilterEx(window, message, action, extra);
}

TEST_F(TrayReachTest, TaskbarCreatedIsLetThroughForTheOverlayAndAFailedFilterChangesNothing) {
  platform::Api().ChangeWindowMessageFilterEx = RecordFilterCall;
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the filter call fails" : "the filter call succeeds");
    RemoveTrayIcon();
    g_filterCalls.clear();
    g_filterFails = fails;
    InstallOverlayProc();
    EXPECT_EQ(TaskbarCreatedMessage, RegisterWindowMessageA("TaskbarCreated"));
    ASSERT_EQ(g_filterCalls.size(), 1u);
    EXPECT_EQ(g_filterCalls[0].window, OverlayWindow);
    EXPECT_EQ(g_filterCalls[0].message, TaskbarCreatedMessage);
    EXPECT_EQ(g_filterCalls[0].action, static_cast<DWORD>(MSGFLT_ALLOW));
    EXPECT_EQ(g_filterCalls[0].extra, nullptr);
    // The broadcast still re-adds the icon.
    SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
    EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));
    UninstallOverlayProc();
  }
}

}  // namespace
