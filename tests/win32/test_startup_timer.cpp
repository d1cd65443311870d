// The shake detector's tick, as start-up sets it: the program start runs in
// a child copy of this test exe (it ends only by its own message loop), its
// exe in a folder of its own beside an INI, so that no first-run window
// opens. The timers the start asks for are recorded through the seam and
// written out by an exit step once the parent has closed the overlay. A
// period is pinned by what the program asks of the system, not by a clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "app/window_class_names.h"
#include "platform/win_api.h"
#include "tests/common/files.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/child_process.h"
#include "tests/win32/child_windows.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::EnvironmentValue;

constexpr const char* kExeVariable = "QF_STARTUP_TIMER_EXE";
constexpr const char* kRecordVariable = "QF_STARTUP_TIMER_RECORD";
constexpr DWORD kTimeoutMs = 60000;

// "<id> <period>" of each timer the program set on OverlayWindow, a line each.
std::string g_overlayTimers;

UINT_PTR WINAPI RecordSetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure) {
  if (window != nullptr && window == OverlayWindow) {
    g_overlayTimers += std::to_string(id) + " " + std::to_string(periodMs) + "\n";
  }
  return platform::RealApi().SetTimer(window, id, periodMs, procedure);
}

void WriteRecord() { test_support::WriteFileBytes(EnvironmentValue(kRecordVariable), g_overlayTimers); }

QF_CHILD_ROLE(StartWithTimersRecorded) {
  settings_test::FakeModulePath() = EnvironmentValue(kExeVariable);
  platform::Api().GetModuleFileNameA = settings_test::FakeGetModuleFileNameA;
  platform::Api().GetModuleFileNameW = settings_test::FakeGetModuleFileNameW;
  platform::Api().SetTimer = RecordSetTimer;
  AddExitStep(WriteRecord);
  RunProgram(GetModuleHandleA(nullptr));
}

TEST(StartupTimer, TheShakeTimerOfTheOverlayTicksEvery50Ms) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "qf-startup-timer";
  const std::string record = folder + "\\timers.txt";
  test_support::RemoveTree(folder);
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(test_support::WriteFileBytes(
      folder + "\\Quillfinch.ini", "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=100\r\nYTriggerDistance=100\r\n"));

  const test_support::ChildProcess child("StartWithTimersRecorded",
                                         {{kExeVariable, folder + "\\Quillfinch.exe"}, {kRecordVariable, record}});
  ASSERT_TRUE(child.Started());
  HWND overlay = nullptr;
  const DWORD start = GetTickCount();
  while (!(overlay && test_support::ShellHoldsIcon(overlay))) {
    ASSERT_TRUE(child.Running()) << "the start ended early";
    ASSERT_LT(GetTickCount() - start, kTimeoutMs) << "start-up did not reach the tray icon";
    const auto overlays = test_support::WindowsOfProcess(child.Pid(), kOverlayClass);
    overlay = overlays.empty() ? nullptr : overlays.front();
    Sleep(10);
  }
  PostMessageA(overlay, WM_CLOSE, 0, 0);
  DWORD exitCode = 12345;
  ASSERT_TRUE(child.Ended(&exitCode, kTimeoutMs));
  EXPECT_EQ(exitCode, test_support::kChildRoleReturned) << "the run ended otherwise than by its message loop";

  // Only the shake timer: the tray's retry timer is set only when the shell
  // refuses the icon, which this one did not.
  EXPECT_EQ(test_support::ReadFileBytes(record), std::to_string(时钟1) + " 50\n");
  test_support::RemoveTree(folder);
}

}  // namespace
