// Looking at a child copy's windows from outside, as the user sees them:
// its top-level windows by class, and the message box it shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/child_process.h"

namespace test_support {

// The top-level windows of the process with this class, visible or not.
std::vector<HWND> WindowsOfProcess(DWORD pid, const char* className);
std::string WindowTextOf(HWND window);

// The child's message box once it shows (its texts are set by then); null
// when the child ended first, or after the time-out.
HWND WaitForBoxOrEnd(const ChildProcess& child, DWORD timeoutMs);

// A message box as the user sees it.
struct BoxLook {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // the visible buttons' texts
  bool hasIcon = false;
  bool topmost = false;
};
BoxLook LookOf(HWND box);

}  // namespace test_support
