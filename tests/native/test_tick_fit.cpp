// The bench's recovery of a timer's tick grid from stimulus/answer pairs:
// answers made a fixed time after the tick Sensitivity - 1 ticks past the
// first tick at or after each stimulus must give back that time, wherever
// the grid lies within the period (the wrap at 0/50 ms included).
#include <gtest/gtest.h>

#include <vector>

#include "bench/tick_fit.h"

namespace {

constexpr double kPeriod = 50;
constexpr int kTicksAfter = 4;

std::vector<bench::Edge> Answers(double phase, double lateness, int stimuli, double jitter) {
  std::vector<bench::Edge> edges;
  const double base = 1234567.0;  // the clock does not start at 0
  for (int i = 0; i < stimuli; ++i) {
    const double stimulus = base + 10 * kPeriod * i + kPeriod * i / stimuli;
    const double tick = bench::TickAtOrAfter(stimulus, phase, kPeriod);
    const double wobble = (i % 3 - 1) * jitter;
    edges.push_back({stimulus, tick + kTicksAfter * kPeriod + lateness + wobble});
  }
  return edges;
}

TEST(TickFit, RecoversTheLatenessWhereverTheGridLies) {
  const struct {
    double phase;
    double lateness;
    int stimuli;
    double jitter;
  } cases[] = {
      {0.3, 2.0, 16, 0.0}, {17.0, 4.5, 16, 0.5}, {25.0, 0.5, 24, 0.3}, {49.8, 3.0, 16, 0.0}, {49.8, 12.0, 8, 1.0},
  };
  for (const auto& c : cases) {
    const auto edges = Answers(c.phase, c.lateness, c.stimuli, c.jitter);
    const bench::GridFit fit = bench::FitGrid(edges, kPeriod, kTicksAfter);
    // Phases between two neighbouring stimuli fit alike: the answer is known
    // to half their spacing, and the fit says so.
    EXPECT_LE(fit.uncertaintyMs, kPeriod / c.stimuli + 0.1) << c.phase;
    const double late = bench::Median(bench::Lateness(edges, fit.phaseMs, kPeriod, kTicksAfter));
    EXPECT_NEAR(late, c.lateness, fit.uncertaintyMs + c.jitter + 0.1) << c.phase;
  }
}

TEST(TickFit, TickAtOrAfterCountsATickAtTheStimulusItself) {
  EXPECT_DOUBLE_EQ(bench::TickAtOrAfter(100.0, 0.0, kPeriod), 100.0);
  EXPECT_DOUBLE_EQ(bench::TickAtOrAfter(100.1, 0.0, kPeriod), 150.0);
  EXPECT_DOUBLE_EQ(bench::TickAtOrAfter(99.9, 10.0, kPeriod), 110.0);
}

}  // namespace
