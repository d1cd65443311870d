// Where the target's timer ticks fall. The ticks of a window timer lie on a
// fixed grid (phase + k * period) that cannot be seen from outside; what the
// driver sees is when it started a stimulus and when the window answered.
// Stimuli started at phases spread evenly over one period let the grid be
// recovered: at the right phase every answer lies the same short time after
// its tick, at a wrong one some answers jump by a whole period.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

struct Edge {
  double stimulusMs;  // when the driver began the stimulus
  double answerMs;    // when the window's change was seen
};

// The first grid tick at or after t.
inline double TickAtOrAfter(double t, double phaseMs, double periodMs) {
  return phaseMs + std::ceil((t - phaseMs) / periodMs) * periodMs;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// How long after the tick `ticksAfter` periods past the first tick at or
// after each stimulus every answer came, for a grid phase.
inline std::vector<double> Lateness(const std::vector<Edge>& edges, double phaseMs, double periodMs, int ticksAfter) {
  std::vector<double> late;
  for (const Edge& e : edges) {
    late.push_back(e.answerMs - TickAtOrAfter(e.stimulusMs, phaseMs, periodMs) - ticksAfter * periodMs);
  }
  return late;
}

struct GridFit {
  double phaseMs = 0;
  double uncertaintyMs = 0;  // half the width of the phases that fit equally well
};

// The phase at which the lateness of the answers scatters least (sum of
// distances from their median). Phases that differ by less than the spacing
// of the stimuli fit equally well; the middle of that run is taken.
inline GridFit FitGrid(const std::vector<Edge>& edges, double periodMs, int ticksAfter) {
  constexpr double kStep = 0.05;
  const int steps = static_cast<int>(periodMs / kStep);
  std::vector<double> cost(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const std::vector<double> late = Lateness(edges, i * kStep, periodMs, ticksAfter);
    const double mid = Median(late);
    double c = 0;
    for (double x : late) c += std::fabs(x - mid);
    cost[static_cast<size_t>(i)] = c;
  }
  const int best = static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
  const double tolerance = cost[static_cast<size_t>(best)] + 1e-6 + 0.01 * static_cast<double>(edges.size());
  auto at = [&](int i) { return cost[static_cast<size_t>(((i % steps) + steps) % steps)]; };
  int left = 0, right = 0;
  while (left < steps && at(best - left - 1) <= tolerance) ++left;
  while (right < steps && at(best + right + 1) <= tolerance) ++right;
  GridFit fit;
  fit.phaseMs = std::fmod((best + (right - left) / 2.0) * kStep + periodMs, periodMs);
  fit.uncertaintyMs = (left + right) * kStep / 2.0;
  return fit;
}

}  // namespace bench
