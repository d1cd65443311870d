// Counts of objects that the platform may not answer: this Wine's
// GetGuiResources and GetProcessHandleCount are stubs that give 0, so a check
// of such a count would compare nothing with nothing and pass. Where a count
// reads 0, the check is left out, and the test says so in its output and in
// its record (the property "unchecked_<what>" of the XML report) rather than
// passing in silence. Shared by the Win32 and end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace test_support {

// Whether both readings of the count answered. When one did not, tells so
// and returns false: the caller then makes no check of it.
inline bool CountAnswered(const std::string& what, unsigned long before, unsigned long after) {
  if (before != 0 && after != 0) return true;
  std::string key = "unchecked_";
  for (char c : what) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  ::testing::Test::RecordProperty(key, "the platform gave no count (0)");
  std::printf("[ UNCHECKED ] %s: the platform gave no count (0), so it is not checked here\n", what.c_str());
  std::fflush(stdout);
  return false;
}

}  // namespace test_support
