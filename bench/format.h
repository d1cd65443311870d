// printf into a std::string, for the bench's table: the driver and the pure
// verdicts (verdicts.h) word their figures with it.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bench {

inline std::string Format(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  return buf;
}

// A difference for "%+.1f": one that rounds to nothing reads +0.0, not -0.0.
inline double Tenths(double difference) { return std::fabs(difference) < 0.05 ? 0.0 : difference; }

// "25.0 calls a tick, 25.2 of the wineserver" (`per` "tick"); a count not
// read (negative) is left out.
inline std::string CountText(double process, double server, const char* per) {
  if (process < 0) return "calls not read";
  return Format("%.1f calls a %s", process, per) + (server < 0 ? "" : Format(", %.1f of the wineserver", server));
}

}  // namespace bench
