// The bench's memory verdict: growth that goes on through the run, not the
// one-off steps of an allocator that takes a region at some cycle and keeps
// it. Runs shaped as measured: private memory in whole 4 KiB pages, steps of
// 280 to 440 KiB at random cycles, once or twice in a run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/memory_growth.h"

namespace {

constexpr double kPageKiB = 4;
constexpr size_t kStretches = 10;

// The 300 cycles after a warm-up of 20.
std::vector<double> Cycles() {
  std::vector<double> x;
  for (int i = 20; i <= 320; ++i) x.push_back(i);
  return x;
}

struct OneOff {
  int at;  // the cycle from which it is there; 0: none
  double kib;
};

struct RunShape {
  const char* what;
  double leakKiBPerCycle;  // the true growth, taken in whole pages
  OneOff first, second;
  double expected;
  double tolerance;
};

std::vector<double> Memory(const std::vector<double>& x, const RunShape& c) {
  std::vector<double> y;
  for (double cycle : x) {
    double kib = 6000 + kPageKiB * std::floor(c.leakKiBPerCycle * (cycle - 20) / kPageKiB);
    for (const OneOff& step : {c.first, c.second}) {
      if (step.at != 0 && cycle >= step.at) kib += step.kib;
    }
    y.push_back(kib);
  }
  return y;
}

// clang-format off
const RunShape kRuns[] = {
    {"flat",                                          0,   {0, 0},     {0, 0},     0,   1e-9},
    {"one page taken early and kept",                 0,   {40, 4},    {0, 0},     0,   1e-9},
    {"a region of 340 KiB in the middle",             0,   {170, 340}, {0, 0},     0,   1e-9},
    {"regions of 280 and 440 KiB",                    0,   {120, 280}, {250, 440}, 0,   1e-9},
    {"regions at the first and the last cycle",       0,   {21, 300},  {320, 300}, 0,   1e-9},
    // Each in the middle of a stretch of 30 cycles, which it lifts.
    {"regions of 300 KiB at cycles 35 and 185",       0,   {35, 300},  {185, 300}, 0,   1e-9},
    {"a leak of 0.6 KiB per cycle",                   0.6, {0, 0},     {0, 0},     0.6, 0.05},
    {"a leak of 1 KiB per cycle and a region",        1,   {170, 340}, {0, 0},     1,   0.05},
    {"a leak of 0.3 KiB per cycle and two regions",   0.3, {90, 280},  {230, 440}, 0.3, 0.1},
    {"a leak of a region every cycle",                400, {0, 0},     {0, 0},     400, 1},
};
// clang-format on

TEST(MemoryGrowth, GrowthThatGoesOnCountsALeakAndNoOneOffRegion) {
  const std::vector<double> x = Cycles();
  for (const RunShape& c : kRuns) {
    EXPECT_NEAR(bench::GrowthThatGoesOn(x, Memory(x, c), kStretches), c.expected, c.tolerance) << c.what;
  }
}

TEST(MemoryGrowth, StepsAreTheRisesOfARegionAndNotThePagesOfALeak) {
  const std::vector<double> x = Cycles();
  const std::vector<bench::Step> regions = bench::StepsOf(x, Memory(x, kRuns[3]), 64);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].at, 120);
  EXPECT_EQ(regions[0].rise, 280);
  EXPECT_EQ(regions[1].at, 250);
  EXPECT_EQ(regions[1].rise, 440);
  EXPECT_TRUE(bench::StepsOf(x, Memory(x, kRuns[6]), 64).empty()) << "a page is no step";
  // A rise of exactly the threshold is one.
  EXPECT_EQ(bench::StepsOf({1, 2, 3}, {0, 64, 127}, 64).size(), 1u);
}

TEST(MemoryGrowth, StretchesCoverTheRunEachWithTwoSamplesAtLeast) {
  // 301 samples in 10 stretches of 30 cycles; a rise between any two
  // samples lies in exactly one of them.
  const std::vector<double> x = Cycles();
  for (int at = 21; at <= 320; at += 23) {
    const std::vector<double> growths = bench::StretchGrowths(x, Memory(x, {"", 0, {at, 300}, {0, 0}, 0, 0}), 10);
    ASSERT_EQ(growths.size(), 10u);
    int lifted = 0;
    for (double g : growths) lifted += g > 0 ? 1 : 0;
    EXPECT_LE(lifted, 1) << "a region at cycle " << at;
  }
  EXPECT_EQ(bench::StretchGrowths({1, 2, 3}, {0, 1, 2}, 10).size(), 2u);
  EXPECT_TRUE(bench::StretchGrowths({1}, {5}, 10).empty());
  EXPECT_EQ(bench::GrowthThatGoesOn({1}, {5}, 10), 0);
  EXPECT_EQ(bench::GrowthThatGoesOn({1, 2, 3}, {0, 1, 2}, 10), 1);
}

}  // namespace
