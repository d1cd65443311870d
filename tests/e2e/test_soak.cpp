// Long runs of the real program: shake/calm cycles, taskbar re-creations and
// openings of the settings window, with the figures of the program's process
// taken after the first cycles and at the end. The counts are small here;
// tools/soak raises them through the environment (QF_SOAK_*).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"

namespace {

// Small trigger distances and a stroke well beyond them.
constexpr int kTrigger = 30;
constexpr int kReach = 120;

// Hidden for less than this between two shows is a flicker: shown again
// within a pass or so of the worker (a pass takes a little over 10 ms),
// which no fall and rise of the level can do. Their shortest takes a tick or
// two (50 ms each): down by two at a tick that sees the pointer still, up by
// one at each tick after; but a tick that comes late brings the next one
// closer, and on a busy machine a late tick has left only 24 ms between a
// hide and the show of the tick after it, so half a tick is too close. The
// watch's samples make a hide of 8 ms look like 10 to 13.
constexpr DWORD kFlickerMs = 16;

// The cycles after which the process counts as warmed up: the first ones
// load code and fill caches that later cycles reuse.
int WarmUpCycles(int total) { return total / 10 > 2 ? total / 10 : 2; }

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }

  // Runs `cycles` cycles (at least), and for at least `seconds` seconds,
  // taking the figures once the warm-up cycles are done and at the end.
  template <typename Cycle>
  void RunCycles(const char* kind, int cycles, int seconds, Cycle cycle) {
    const int warmUp = WarmUpCycles(cycles) < cycles ? WarmUpCycles(cycles) : cycles - 1;
    const DWORD start = GetTickCount();
    int done = 0;
    for (;; ++done) {
      const bool countReached = done >= cycles;
      const bool timeReached = GetTickCount() - start >= static_cast<DWORD>(seconds) * 1000u;
      if (countReached && timeReached) break;
      if (done == warmUp) m_warm = SettledFigures();
      cycle(done);
      if (HasFatalFailure()) break;
      if (done % 10 == 0) soak::WriteProgress(m_program, kind, done, cycles);
    }
    m_done = done;
    soak::WriteProgress(m_program, kind, done, cycles);
  }

  // The end: the process still answers, its icon is there, and nothing grew
  // since the first cycles.
  void ExpectSoundEnd(const char* kind) {
    if (HasFatalFailure()) return;  // the cycles stopped early; the figures would mislead
    ASSERT_TRUE(soak::Answers(m_overlay)) << "the program no longer answers";
    EXPECT_TRUE(m_program.Running());
    EXPECT_TRUE(e2e::TrayIconShown(m_overlay));
    const soak::ProcessFigures end = SettledFigures();
    soak::PrintFigures(kind, std::to_string(m_done) + " cycles");
    soak::PrintFigures(kind, "after the first cycles: " + soak::Describe(m_warm));
    soak::PrintFigures(kind, "at the end: " + soak::Describe(end));
    soak::ExpectNothingGrew(m_warm, end);
  }

  void StartProgram(const std::string& ini) {
    m_overlay = soak::StartAndWaitUntilRunning(m_program, ini);
    ASSERT_NE(m_overlay, nullptr);
    m_idleThreads = e2e::FiguresOf(m_program.Pid()).threads;
  }

  // The figures once the threads are back to what the idle program had: a
  // worker that has hidden the overlay may still be on its way out.
  soak::ProcessFigures SettledFigures() const {
    e2e::WaitFor([&] { return e2e::FiguresOf(m_program.Pid()).threads <= m_idleThreads; });
    return e2e::FiguresOf(m_program.Pid());
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
  HWND m_overlay = nullptr;
  DWORD m_idleThreads = 0;
  soak::ProcessFigures m_warm;
  int m_done = 0;
};

TEST_F(SoakTest, ShakeAndCalmCyclesShowAndHideEveryTimeAndLeakNothing) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, kTrigger, kTrigger)));
  const int cycles = soak::CountFromEnvironment("QF_SOAK_SHAKE_CYCLES", 10);
  const int seconds = soak::CountFromEnvironment("QF_SOAK_SHAKE_SECONDS", 0);
  const POINT rest{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 3};
  e2e::Shaker hand(e2e::PlacesInARow(rest, kReach));
  auto restUntilHidden = [&] {
    e2e::MovePointer(rest.x, rest.y);
    return e2e::WaitFor([&] { return !IsWindowVisible(m_overlay); });
  };
  ASSERT_TRUE(restUntilHidden());

  // Seen from a thread of its own, every millisecond: a cycle must show the
  // overlay and hide it, with no flicker in between. A flicker (the overlay
  // hidden and shown again between two ticks) keeps it hidden for less than
  // a tick. On a busy machine a tick can also see the pointer where the last
  // one saw it (the hand's thread or the program held up for a moment); then
  // the level falls below the sensitivity, as when a real hand pauses, and
  // the overlay hides, to show again no sooner than two ticks later. Such a
  // cycle shows twice, and it is told on the output. Only the time hidden
  // between two shows of one cycle can be a flicker: the first show of a
  // cycle ends the calm that the test itself ends by shaking again at once.
  e2e::VisibilityWatch watch(m_overlay);
  int cyclesShownAgain = 0;
  DWORD shortestHidden = INFINITE;
  RunCycles("shake", cycles, seconds, [&](int done) {
    const int showsBefore = watch.Shows();
    const int hidesBefore = watch.Hides();
    ASSERT_TRUE(hand.ShakeUntil([&] { return IsWindowVisible(m_overlay) != FALSE; })) << "no show at cycle " << done;
    DWORD longestPause = hand.LongestPauseMs();
    // Every other cycle shakes on, so the image grows to the largest level
    // and is redrawn at every level on the way down.
    if (done % 2 == 1) {
      hand.ShakeFor(1200);
      longestPause = std::max(longestPause, hand.LongestPauseMs());
    }
    ASSERT_TRUE(restUntilHidden()) << "no hide at cycle " << done;
    ASSERT_TRUE(e2e::WaitFor([&] { return watch.Hides() > hidesBefore; }))
        << "the watch missed the hide of cycle " << done;
    const int showsAfter = watch.Shows();
    for (int show = showsBefore + 2; show <= showsAfter; ++show) {
      shortestHidden = std::min(shortestHidden, watch.HiddenBeforeShowMs(show));
    }
    if (showsAfter - showsBefore > 1) {
      ++cyclesShownAgain;
      soak::PrintFigures("shake", "cycle " + std::to_string(done) + " showed " +
                                      std::to_string(showsAfter - showsBefore) + " times; the hand's longest pause " +
                                      std::to_string(longestPause) + " ms");
    }
  });
  // A cycle whose overlay hid during the shake (the hand held up for a
  // moment) can show it once more when the pointer comes to rest, far from
  // the last stroke: its last hide comes a few ticks after the cycle.
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(m_overlay) && watch.Shows() == watch.Hides(); }))
      << "shown " << watch.Shows() << " times and hidden " << watch.Hides() << " times";
  soak::PrintFigures("shake", std::to_string(watch.Shows()) + " shows and " + std::to_string(watch.Hides()) +
                                  " hides seen in " + std::to_string(m_done) + " cycles");
  EXPECT_GE(watch.Shows(), m_done);
  EXPECT_GE(shortestHidden, kFlickerMs) << "the overlay flickered: hidden for " << shortestHidden
                                        << " ms between two shows of a cycle (" << cyclesShownAgain
                                        << " cycles showed again)";
  ASSERT_NO_FATAL_FAILURE(ExpectSoundEnd("shake"));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

TEST_F(SoakTest, TaskbarRecreationsLeaveOneIconAndLeakNothing) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::DefaultIniText(0)));
  const int broadcasts = soak::CountFromEnvironment("QF_SOAK_BROADCASTS", 50);

  RunCycles("taskbar", broadcasts, 0, [&](int done) {
    // A new taskbar knows no icon until the program adds it again.
    soak::ForgetTrayIcon(m_overlay);
    ASSERT_FALSE(e2e::TrayIconShown(m_overlay));
    soak::BroadcastTaskbarCreated();
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(m_overlay); })) << "no icon after broadcast " << done;
  });
  ASSERT_NO_FATAL_FAILURE(ExpectSoundEnd("taskbar"));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

TEST_F(SoakTest, SettingsWindowOpeningsLeaveNothingBehind) {
  const std::string ini = e2e::DefaultIniText(0);
  ASSERT_NO_FATAL_FAILURE(StartProgram(ini));
  const int openings = soak::CountFromEnvironment("QF_SOAK_OPENINGS", 20);

  RunCycles("settings", openings, 0, [&](int done) {
    HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
    ASSERT_NE(settings, nullptr) << "opening " << done << " showed no settings window";
    // The window is modal: the overlay goes off once its loop runs.
    ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindowEnabled(m_overlay); }))
        << "the overlay stayed enabled under opening " << done;
    // Both ways out, turn about: OK saves the unchanged values, the close
    // button discards nothing.
    if (done % 2 == 0) {
      ASSERT_TRUE(e2e::PressSettingsOk(settings)) << "OK did not close opening " << done;
    } else {
      ASSERT_TRUE(e2e::CloseByCloseButton(settings)) << "the close button did not close opening " << done;
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowEnabled(m_overlay) != FALSE; }))
        << "the overlay stayed disabled after opening " << done;
  });
  ASSERT_NO_FATAL_FAILURE(ExpectSoundEnd("settings"));
  // OK with untouched controls wrote the values the file already held.
  const auto lines = e2e::NonBlankLines(e2e::ReadFileBytes(m_program.IniPath()));
  EXPECT_EQ(lines, e2e::NonBlankLines(ini));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

}  // namespace
