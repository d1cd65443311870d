// The middle of a sample and how far it spreads: the median and the
// quartiles, between which the middle half of the values lies. Used where a
// figure is the median of many trials, so that the table shows how much the
// trials scattered beside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

struct Spread {
  double lower = 0;   // the first quartile
  double median = 0;  // the second
  double upper = 0;   // the third
};

// The value at a fraction of the way through the sorted values, between the
// two nearest ones (0: the smallest, 1: the largest).
inline double QuantileOfSorted(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const double at = fraction * static_cast<double>(sorted.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  const size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {QuantileOfSorted(values, 0.25), QuantileOfSorted(values, 0.5), QuantileOfSorted(values, 0.75)};
}

}  // namespace bench
