// How fast a figure grows from step to step: the slope of the least-squares
// line through its samples, which a page that the allocator takes or gives
// back now and then moves only a little.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

// The slope of y over x; 0 for fewer than two points or when every x is
// the same.
inline double FitSlope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size() < y.size() ? x.size() : y.size();
  if (n < 2) return 0;
  double meanX = 0, meanY = 0;
  for (size_t i = 0; i < n; ++i) {
    meanX += x[i];
    meanY += y[i];
  }
  meanX /= static_cast<double>(n);
  meanY /= static_cast<double>(n);
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - meanX) * (y[i] - meanY);
    sxx += (x[i] - meanX) * (x[i] - meanX);
  }
  return sxx == 0 ? 0 : sxy / sxx;
}

}  // namespace bench
