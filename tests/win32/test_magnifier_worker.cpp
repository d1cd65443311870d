// The shake tick and the magnifier worker against a real window: how a tick
// reads the pointer, one worker at a time, the worker's run from show to
// hide, and recovery from a thread that could not be started.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer_win.h"
#include "tests/win32/overlay_fixture.h"

namespace {

using overlay_test::FakeGetCursorPos;
using overlay_test::g_fakeX;
using overlay_test::g_fakeY;
using test_support::PumpPending;
using test_support::PumpUntil;

// The seam's thread start: counts the starts, checks their arguments, and
// fails on request.
struct ThreadStarts {
  int calls = 0;
  int failures = 0;
  bool fail = false;
  bool argumentsAsExpected = true;
};
ThreadStarts* g_starts = nullptr;

HANDLE WINAPI WatchedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                  LPVOID parameter, DWORD flags, LPDWORD id) {
  ++g_starts->calls;
  g_starts->argumentsAsExpected = g_starts->argumentsAsExpected && security == nullptr && stack == 0 &&
                                  start == MagnifierLoop && parameter == nullptr && flags == 0;
  if (g_starts->fail) {
    ++g_starts->failures;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform::RealApi().CreateThread(security, stack, start, parameter, flags, id);
}

class MagnifierWorkerTest : public overlay_test::OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    g_starts = &m_starts;
    platform::Api().CreateThread = WatchedCreateThread;
    platform::Api().GetCursorPos = FakeGetCursorPos;
  }
  void TearDown() override {
    OverlayTest::TearDown();
    g_starts = nullptr;
  }

  // One tick with the pointer at (x, y), then the worker's pending calls.
  void TickAt(LONG x, LONG y) {
    g_fakeX = x;
    g_fakeY = y;
    OnShakeTimer();
    PumpPending();
  }
  // Strokes of 300 pixels, beyond both trigger distances, one per tick.
  void Shake(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      TickAt(m_strokeRight ? 1300 : 1000, 500);
      m_strokeRight = !m_strokeRight;
    }
  }
  // The pointer comes to rest far from the strokes (the first tick there may
  // still trigger) and stays, until the level is 0 and the anchor is there.
  void Calm() {
    for (int i = 0; i < 12; ++i) TickAt(100, 100);
  }

  ThreadStarts m_starts;
  bool m_strokeRight = false;
};

TEST_F(MagnifierWorkerTest, OneWorkerAtATimeWhileTicksKeepStartingIt) {
  Calm();
  ASSERT_EQ(ShowMagnifier.load(), 0);
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  m_starts.calls = 0;

  Shake(4);
  EXPECT_EQ(m_starts.calls, 0) << "below the sensitivity no worker starts";
  EXPECT_FALSE(IsWindowVisible(OverlayWindow));

  Shake(1);  // the fifth triggering tick
  EXPECT_EQ(ShakeLevel.load(), 5);
  EXPECT_EQ(ShowMagnifier.load(), 1);
  EXPECT_EQ(m_starts.calls, 1);
  ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; }));

  // Every further tick at or above the sensitivity calls StartMagnifier;
  // the running worker keeps it to one thread.
  Shake(25);
  EXPECT_EQ(ShakeLevel.load(), 20);
  EXPECT_EQ(m_starts.calls, 1);
  EXPECT_EQ(MagnifierRunning.load(), 1);
  EXPECT_TRUE(IsWindowVisible(OverlayWindow));

  Calm();
  EXPECT_EQ(ShowMagnifier.load(), 0);
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  EXPECT_FALSE(IsWindowVisible(OverlayWindow));
  EXPECT_EQ(Shows().shown, 1);
  EXPECT_EQ(Shows().hidden, 1);

  // A later shake starts the next worker.
  Shake(6);
  EXPECT_EQ(m_starts.calls, 2);
  EXPECT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; }));
  EXPECT_TRUE(m_starts.argumentsAsExpected);
  // The worker shows the window before its first pass reads the cursor.
  EXPECT_TRUE(PumpUntil([] { return overlay_test::g_cursorInfoCalls.load() > 0; }));
  EXPECT_EQ(overlay_test::g_cursorInfoOfOtherSize.load(), 0) << "GetCursorInfo was not told the record is 20 bytes";
}

TEST_F(MagnifierWorkerTest, ShowingTheOverlayLeavesTheFocusWhereItWas) {
  Calm();
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  HWND typing = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 300, 200, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(typing, nullptr);
  SetForegroundWindow(typing);
  SetFocus(typing);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == typing; }));

  Shake(8);
  ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; }));
  Shake(4);  // a few passes while it shows
  EXPECT_EQ(GetForegroundWindow(), typing);
  EXPECT_EQ(GetFocus(), typing);
  EXPECT_NE(GetActiveWindow(), OverlayWindow);

  Calm();
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  DestroyWindow(typing);
}

TEST_F(MagnifierWorkerTest, WorkerThatFindsShowMagnifierLowShowsAndHidesAtOnce) {
  ShowMagnifier = 0;
  ShakeLevel = 9;
  StartMagnifier();
  EXPECT_EQ(m_starts.calls, 1);
  ASSERT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
  PumpUntil([&] { return Shows().hidden > 0; });
  EXPECT_EQ(Shows().shown, 1);
  EXPECT_EQ(Shows().hidden, 1);
  EXPECT_FALSE(IsWindowVisible(OverlayWindow));
  EXPECT_EQ(overlay_test::g_cursorInfoCalls.load(), 0) << "no pass was made";
}

TEST_F(MagnifierWorkerTest, FailedThreadStartLetsALaterTickShowTheMagnifier) {
  m_starts.fail = true;
  Shake(8);
  ASSERT_GE(ShakeLevel.load(), 5);
  EXPECT_GE(m_starts.failures, 1);
  EXPECT_EQ(m_starts.failures, m_starts.calls) << "every tick at the sensitivity tried again";
  EXPECT_EQ(MagnifierRunning.load(), 0);
  EXPECT_FALSE(IsWindowVisible(OverlayWindow));

  m_starts.fail = false;
  Shake(1);
  EXPECT_EQ(MagnifierRunning.load(), 1);
  EXPECT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; }));
}

// The pointer seam with a script: each call gives the next point, or fails.
struct PointerCall {
  bool ok;
  POINT point;
};
std::vector<PointerCall> g_script;
size_t g_scriptNext = 0;

BOOL WINAPI ScriptedGetCursorPos(LPPOINT point) {
  const PointerCall call = g_scriptNext < g_script.size() ? g_script[g_scriptNext++] : PointerCall{false, {}};
  // A failing call may still have scribbled on the point.
  *point = call.ok ? call.point : POINT{77777, -77777};
  return call.ok ? TRUE : FALSE;
}

TEST_F(MagnifierWorkerTest, TickTakesXFromTheFirstReadAndYFromTheSecondAndKeepsThePreviousOnFailure) {
  m_settings.Sensitivity = 100;  // no worker in this test
  // A known state: level 20, anchor and previous sample both at the last stroke.
  Shake(25);
  const LONG x = m_strokeRight ? 1000 : 1300;
  const int32_t top = ShakeLevel.load();
  ASSERT_EQ(top, 20);

  platform::Api().GetCursorPos = ScriptedGetCursorPos;
  g_scriptNext = 0;
  // clang-format off
  g_script = {
      // x from the first call, y from the second: (x, 500), the previous
      // sample, so -2. Either call alone, or the two swapped, would trigger.
      {true, {x, 900}}, {true, {x + 400, 500}},
      // Both calls fail: the previous sample again, so -2 and no trigger.
      {false, {}}, {false, {}},
      // Only the x call fails: x stays, y is new but within the distance
      // of the anchor, so -1.
      {false, {}}, {true, {x + 400, 560}},
  };
  // clang-format on
  OnShakeTimer();
  EXPECT_EQ(ShakeLevel.load(), top - 2);
  OnShakeTimer();
  EXPECT_EQ(ShakeLevel.load(), top - 4);
  OnShakeTimer();
  EXPECT_EQ(ShakeLevel.load(), top - 5);
  EXPECT_EQ(g_scriptNext, 6u) << "two reads per tick";
  EXPECT_EQ(m_starts.calls, 0);
}

}  // namespace
