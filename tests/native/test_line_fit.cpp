// The bench's growth per cycle: the working set moves in whole 4 KiB pages,
// so a leak of under a page per cycle shows only as steps. The fitted slope
// must still find such a leak, and must not mistake the odd page that the
// allocator takes (or gives back) for one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/line_fit.h"

namespace {

constexpr double kPageKiB = 4;

// 300 cycles after the warm-up, the working set in whole pages.
std::vector<double> Cycles() {
  std::vector<double> x;
  for (int i = 20; i <= 320; ++i) x.push_back(i);
  return x;
}

TEST(LineFit, SlopeOfPageSteppedWorkingSets) {
  const std::vector<double> x = Cycles();
  const struct {
    const char* what;
    double leakKiBPerCycle;  // the true growth
    int stepAt;              // cycle of one extra page (0: none)
    int stepBackAt;          // cycle at which it is given back (0: never)
    double expected;
    double tolerance;
  } cases[] = {
      {"flat", 0, 0, 0, 0, 1e-9},
      {"one page taken early and kept", 0, 40, 0, 0, 0.05},
      {"one page taken and given back", 0, 100, 200, 0, 0.01},
      {"a leak of 0.6 KiB per cycle, in whole pages", 0.6, 0, 0, 0.6, 0.02},
      {"a leak of 0.3 KiB per cycle and an early page", 0.3, 40, 0, 0.3, 0.05},
  };
  for (const auto& c : cases) {
    std::vector<double> y;
    for (double cycle : x) {
      double kib = 20000 + kPageKiB * std::floor(c.leakKiBPerCycle * (cycle - 20) / kPageKiB);
      if (c.stepAt != 0 && cycle >= c.stepAt && (c.stepBackAt == 0 || cycle < c.stepBackAt)) kib += kPageKiB;
      y.push_back(kib);
    }
    EXPECT_NEAR(bench::FitSlope(x, y), c.expected, c.tolerance) << c.what;
  }
}

TEST(LineFit, NoSlopeWithoutTwoDistinctCycles) {
  EXPECT_EQ(bench::FitSlope({}, {}), 0);
  EXPECT_EQ(bench::FitSlope({5}, {100}), 0);
  EXPECT_EQ(bench::FitSlope({5, 5, 5}, {100, 104, 108}), 0);
}

}  // namespace
