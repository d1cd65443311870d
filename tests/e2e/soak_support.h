// Helpers of the long-run and fault tests: counts from the environment, the
// shell's view of the tray icon, a shaking hand, the settings window driven
// from outside, and the figures a process gives of itself.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/common/soak_counts.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/tray_support.h"

namespace soak {

// A count the long command raises through the environment.
using test_support::CountFromEnvironment;

// Makes the shell forget the icon, as a taskbar that went away does.
void ForgetTrayIcon(HWND owner, UINT id = e2e::kTrayIconId);
// What a re-created taskbar sends to every top-level window.
void BroadcastTaskbarCreated();

// Whether the window's thread still answers within the time.
bool Answers(HWND window, DWORD timeoutMs = 10000);

// Starts a copy with the INI given and waits until start-up has finished
// (the tray icon is there); returns its overlay window or null.
HWND StartAndWaitUntilRunning(e2e::ProgramUnderTest& program, const std::string& ini);
// The same on the INI as it stands (or none).
HWND StartOnTheIniAsItIs(e2e::ProgramUnderTest& program);
// Asks the overlay to close and checks the copy ends with exit code 0 and
// takes its icon with it.
void CloseAndExpectCleanEnd(e2e::ProgramUnderTest& program, HWND overlay);

// A table of cases, each with a copy of the program of its own, in a folder
// named for the case, that StartProgram starts and sees running; no Run
// value before or after.
template <typename Case>
class RunningCopyTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  void StartProgram(const std::string& ini) {
    m_overlay = StartAndWaitUntilRunning(m_program, ini);
    ASSERT_NE(m_overlay, nullptr);
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
  HWND m_overlay = nullptr;
};

using e2e::ProcessFigures;

std::string Describe(const ProcessFigures& figures);
// Checks that nothing grew between the figures after the first cycles and
// the figures at the end: counts that the platform answers must not grow at
// all (beyond a small slack), memory not beyond noise.
void ExpectNothingGrew(const ProcessFigures& warm, const ProcessFigures& end);
// One line of figures for the long command to collect ("soak: ...").
void PrintFigures(const std::string& what, const std::string& line);
// The copy's progress, for the long command's sampler of resident memory.
void WriteProgress(const e2e::ProgramUnderTest& program, const std::string& kind, int done, int total);

}  // namespace soak
