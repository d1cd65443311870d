// The bench's median and quartiles, which stand beside its start-up figure:
// they must not depend on the order the trials came in, must lie between
// the nearest values where a quartile falls between two, and must stay
// defined for the few trials of a quick run.
#include <gtest/gtest.h>

#include <vector>

#include "bench/spread.h"

namespace {

TEST(Spread, MedianAndQuartilesOfTrials) {
  const struct {
    const char* what;
    std::vector<double> values;
    double lower, median, upper;
  } cases[] = {
      {"none", {}, 0, 0, 0},
      {"one trial", {240}, 240, 240, 240},
      {"two trials", {200, 300}, 225, 250, 275},
      {"five trials, in the order they came", {5, 1, 4, 2, 3}, 2, 3, 4},
      {"quartiles between two values", {10, 20, 30, 40}, 17.5, 25, 32.5},
      {"one slow start among fast ones", {1, 1, 1, 1, 1000}, 1, 1, 1},
      {"equal values", {7, 7, 7}, 7, 7, 7},
  };
  for (const auto& c : cases) {
    const bench::Spread s = bench::SpreadOf(c.values);
    EXPECT_DOUBLE_EQ(s.lower, c.lower) << c.what;
    EXPECT_DOUBLE_EQ(s.median, c.median) << c.what;
    EXPECT_DOUBLE_EQ(s.upper, c.upper) << c.what;
  }
}

}  // namespace
