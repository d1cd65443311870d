// The bench's growth per cycle: private memory moves in whole 4 KiB pages,
// so a leak of under a page per cycle shows only as steps. The fitted slope
// must still find such a leak, and must not take a region that the runtime
// takes once, after the warm-up, or the odd page, for one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/line_fit.h"

namespace {

constexpr double kPageKiB = 4;

// The 300 cycles after a warm-up of 20.
std::vector<double> Cycles() {
  std::vector<double> x;
  for (int i = 20; i <= 320; ++i) x.push_back(i);
  return x;
}

TEST(LineFit, GrowthPerCycleOfPageSteppedMemory) {
  const std::vector<double> x = Cycles();
  const struct {
    const char* what;
    double leakKiBPerCycle;  // the true growth
    int stepAt;              // cycle of a one-off extra region (0: none)
    double stepKiB;
    double expected;
    double tolerance;
  } cases[] = {
      {"flat", 0, 0, 0, 0, 1e-9},
      {"one page taken early and kept", 0, 40, kPageKiB, 0, 1e-9},
      {"a region of 340 KiB taken once, a third of the way", 0, 120, 340, 0, 1e-9},
      {"the same region, two thirds of the way", 0, 220, 340, 0, 1e-9},
      {"a leak of 0.6 KiB per cycle, in whole pages", 0.6, 0, 0, 0.6, 0.02},
      // The pairs across the region see a little more: still well within 0.5.
      {"a leak of 0.3 KiB per cycle and a one-off region", 0.3, 120, 340, 0.3, 0.1},
  };
  for (const auto& c : cases) {
    std::vector<double> y;
    for (double cycle : x) {
      double kib = 6000 + kPageKiB * std::floor(c.leakKiBPerCycle * (cycle - 20) / kPageKiB);
      if (c.stepAt != 0 && cycle >= c.stepAt) kib += c.stepKiB;
      y.push_back(kib);
    }
    EXPECT_NEAR(bench::MedianSlope(x, y), c.expected, c.tolerance) << c.what;
  }
}

TEST(LineFit, NoSlopeWithoutTwoDistinctCycles) {
  EXPECT_EQ(bench::MedianSlope({}, {}), 0);
  EXPECT_EQ(bench::MedianSlope({5}, {100}), 0);
  EXPECT_EQ(bench::MedianSlope({5, 5, 5}, {100, 104, 108}), 0);
}

}  // namespace
