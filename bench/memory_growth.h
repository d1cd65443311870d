// How the memory of a process grows over many cycles, told apart from the
// one-off steps of an allocator. Under Wine the C library's allocator now
// and then takes a region at once (the arena the worker threads use grows by
// some hundreds of KiB at a random cycle, once or twice in a run) and then
// stays as it is for hundreds of cycles; a leak grows at every cycle. A line
// fitted over a run that holds such a step counts the step as growth, and
// the more so the nearer the middle it falls. So the run is cut into
// stretches of equal length, the growth per cycle of each is fitted on its
// own (line_fit.h), and the figure is the median of the stretches: a step
// lifts the one stretch it falls in, a leak lifts them all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bench/line_fit.h"

namespace bench {

// The growth per cycle of each of `stretches` stretches of a run, in order.
// Neighbouring stretches share their end sample, so that together they
// cover every rise between two samples exactly once. Fewer stretches when
// the run has too few samples for two in each.
inline std::vector<double> StretchGrowths(const std::vector<double>& x, const std::vector<double>& y,
                                          size_t stretches) {
  const size_t n = std::min(x.size(), y.size());
  std::vector<double> growths;
  if (n < 2 || stretches == 0) return growths;
  const size_t count = std::min(stretches, n - 1);
  for (size_t i = 0; i < count; ++i) {
    const size_t first = i * (n - 1) / count;
    const size_t last = (i + 1) * (n - 1) / count;
    const std::vector<double> sx(x.begin() + static_cast<std::ptrdiff_t>(first),
                                 x.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    const std::vector<double> sy(y.begin() + static_cast<std::ptrdiff_t>(first),
                                 y.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    growths.push_back(MedianSlope(sx, sy));
  }
  return growths;
}

// The growth that goes on: the median of the stretches' growths. 0 for a
// run of fewer than two samples.
inline double GrowthThatGoesOn(const std::vector<double>& x, const std::vector<double>& y, size_t stretches) {
  std::vector<double> growths = StretchGrowths(x, y, stretches);
  if (growths.empty()) return 0;
  std::sort(growths.begin(), growths.end());
  const size_t mid = growths.size() / 2;
  return growths.size() % 2 != 0 ? growths[mid] : (growths[mid - 1] + growths[mid]) / 2;
}

// A rise of at least a threshold from one sample to the next.
struct Step {
  double at = 0;    // the x of the sample after the rise
  double rise = 0;  // in the unit of y
};

inline std::vector<Step> StepsOf(const std::vector<double>& x, const std::vector<double>& y, double threshold) {
  std::vector<Step> steps;
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 1; i < n; ++i) {
    if (y[i] - y[i - 1] >= threshold) steps.push_back({x[i], y[i] - y[i - 1]});
  }
  return steps;
}

}  // namespace bench
