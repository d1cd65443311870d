// The windows that other processes show beyond those there when a test
// started: checked after every end-to-end test (left_windows_check.cpp).
#pragma once

#include <windows.h>

#include <set>

namespace e2e {

// Every top-level window now, visible or not.
std::set<HWND> TopLevelWindowsNow();
// Fails the running test, naming by its class, title and process each
// visible top-level window of another process that is not among
// `atStart`, and closes them. Waits a moment first for the windows of a
// program that the test has just ended. A shell's tooltip, which shows
// while the pointer rests on an icon, comes and goes by itself.
void FailForWindowsLeft(const std::set<HWND>& atStart);

}  // namespace e2e
