// The counts of the long runs, which tools/soak raises through the
// environment (QF_SOAK_*; Wine passes the Linux environment through) for
// the soak tests of both layers; the short form in CI uses the fallback.
#pragma once

#include <cstdlib>

namespace test_support {

inline int CountFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  const int value = std::atoi(text);
  return value > 0 ? value : fallback;
}

}  // namespace test_support
