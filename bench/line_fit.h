// How fast a figure grows from step to step: the median of the slopes
// between every two of its samples (the Theil-Sen line). A leak of a few
// bytes a cycle shows as many small steps, and nearly every pair of samples
// sees the same slope; a memory region that the runtime takes once, at some
// cycle, is one step, which only the pairs across it see, fewer than half
// of them unless it falls right in the middle. (Under Wine the C library's
// allocator does that once in a while; a least-squares line counts such a
// step as growth of every cycle.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The median slope of y over x; 0 for fewer than two distinct x.
inline double MedianSlope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 2) return 0;
  std::vector<double> slopes;
  slopes.reserve(n * (n - 1) / 2);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (x[j] != x[i]) slopes.push_back((y[j] - y[i]) / (x[j] - x[i]));
    }
  }
  if (slopes.empty()) return 0;
  const size_t mid = slopes.size() / 2;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(mid), slopes.end());
  const double upper = slopes[mid];
  if (slopes.size() % 2 != 0) return upper;
  const double lower = *std::max_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) / 2;
}

}  // namespace bench
