// The program closed from outside, as a task manager closes a window, at
// the edges of its life: closed while its first-run settings window is still
// open, it ends without leaving an icon behind once that window closes, and
// a magnifier that was showing stops with the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/process_cpu.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

enum class FirstRunClose { Ok, CloseButton };

std::string NameOf(FirstRunClose how) { return how == FirstRunClose::Ok ? "Ok" : "CloseButton"; }
void PrintTo(FirstRunClose how, std::ostream* out) { *out << NameOf(how); }

class ClosedDuringFirstRunTest : public ::testing::TestWithParam<FirstRunClose> {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
};

TEST_P(ClosedDuringFirstRunTest, EndsWithCode0AndLeavesNoIcon) {
  // No INI: the start-up sequence waits in the first-run settings window.
  ASSERT_TRUE(m_program.Start());
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (settings = e2e::VisibleSettingsWindow(m_program)) != nullptr; }));
  HWND overlay = m_program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(overlay); })) << "the overlay did not close";
  // The settings window keeps the run going until the user is done with it.
  EXPECT_TRUE(soak::Answers(settings));
  EXPECT_TRUE(m_program.Running());

  ASSERT_TRUE(GetParam() == FirstRunClose::Ok ? e2e::PressSettingsOk(settings) : e2e::CloseByCloseButton(settings));
  DWORD code = 1234;
  ASSERT_TRUE(m_program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  // The shell still answers for an icon whose window has gone until the
  // pointer passes over it: the program must never have added one.
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "an icon of the closed overlay is left in the notification area";
}

INSTANTIATE_TEST_SUITE_P(, ClosedDuringFirstRunTest, ::testing::Values(FirstRunClose::Ok, FirstRunClose::CloseButton),
                         [](const ::testing::TestParamInfo<FirstRunClose>& info) { return NameOf(info.param); });

TEST(ClosedWhileShownTest, TheMagnifierStopsWithTheOverlayAndTheSettingsWindowEndsTheRun) {
  e2e::DeleteRunValue();
  // A copy beside it that only ticks, for what an idle program costs here
  // and now; the shake is far within its distances.
  e2e::ProgramUnderTest idle(e2e::TestFolderName() + "_idle");
  HWND idleOverlay = soak::StartAndWaitUntilRunning(idle, e2e::IniText(0, 5000, 5000));
  ASSERT_NE(idleOverlay, nullptr);

  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_TRUE(program.Start());  // no INI: start-up waits in the first-run window
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (settings = e2e::VisibleSettingsWindow(program)) != nullptr; }));
  HWND overlay = program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);
  const DWORD threadsBefore = e2e::ThreadsOf(program.Pid());

  // Round the settings window's corners, further apart than the defaults.
  RECT r{};
  GetWindowRect(settings, &r);
  e2e::Shaker hand({{r.left + 15, r.top + 40},
                    {r.right - 15, r.top + 40},
                    {r.right - 15, r.bottom - 15},
                    {r.left + 15, r.bottom - 15}});
  hand.Start();
  ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(overlay) != FALSE; })) << "the magnifier did not show";
  EXPECT_GT(e2e::ThreadsOf(program.Pid()), threadsBefore) << "no worker while the magnifier shows";

  // Closed from outside, as a task manager closes a window.
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(overlay); })) << "the overlay did not close";
  hand.Stop();
  e2e::MovePointer(r.left + 20, r.top + 60);
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::ThreadsOf(program.Pid()) <= threadsBefore; }))
      << "the magnifier's worker runs on without its window";

  // Both over the same seconds: the measured span itself, not a wait.
  const double programBefore = e2e::CpuTimeMs(program.Pid(), program.ExePath());
  const double idleBefore = e2e::CpuTimeMs(idle.Pid(), idle.ExePath());
  ASSERT_GE(programBefore, 0) << "no CPU figure for the program";
  ASSERT_GE(idleBefore, 0) << "no CPU figure for the idle copy";
  Sleep(4000);
  const double programMs = e2e::CpuTimeMs(program.Pid(), program.ExePath()) - programBefore;
  const double idleMs = e2e::CpuTimeMs(idle.Pid(), idle.ExePath()) - idleBefore;
  std::printf("CPU in 4 s: the program %.0f ms, an idle copy %.0f ms\n", programMs, idleMs);
  // Without its timer the program does less than the idle copy; a worker
  // polling on costs it several times as much (the figures tick in 10 ms).
  EXPECT_LE(programMs, 2 * idleMs + 30) << "CPU in 4 s: " << programMs << " ms, an idle copy " << idleMs << " ms";

  // The settings window kept the run going; closing it ends it.
  EXPECT_TRUE(soak::Answers(settings));
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  soak::CloseAndExpectCleanEnd(idle, idleOverlay);
}

}  // namespace
