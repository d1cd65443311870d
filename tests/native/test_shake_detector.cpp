// The shake step: when a sample triggers, how the level rises and decays, and
// when the magnifier is wanted.
#include <gtest/gtest.h>

#include <vector>

#include "magnifier/shake_detector.h"

namespace {

struct Point {
  int32_t x;
  int32_t y;
};

struct Trigger {
  int32_t x;
  int32_t y;
  int32_t sensitivity;
};

constexpr Trigger kDefault{100, 50, 5};

// Runs the samples from a state and returns the level after each tick.
std::vector<int32_t> Levels(ShakeState state, const std::vector<Point>& samples, Trigger t = kDefault) {
  std::vector<int32_t> levels;
  for (const Point& p : samples) {
    state = ShakeStep(state, p.x, p.y, t.x, t.y, t.sensitivity).State;
    levels.push_back(state.ShakeLevel);
  }
  return levels;
}

struct StepCase {
  const char* what;
  ShakeState before;
  Point sample;
  int32_t level;  // after the step
  Point anchor;   // after the step
};

TEST(ShakeStep, OneSample) {
  const StepCase cases[] = {
      {"first tick, x beyond its distance from (0, 0)", {0, 0, 0, 0, 0}, {101, 0}, 1, {101, 0}},
      {"first tick, y beyond its distance from (0, 0)", {0, 0, 0, 0, 0}, {0, -51}, 1, {0, -51}},
      {"first tick within both distances", {0, 0, 0, 0, 0}, {100, 50}, 0, {0, 0}},
      {"x exactly at the distance does not trigger", {7, 500, 500, 400, 400}, {600, 500}, 6, {500, 500}},
      {"x one more triggers", {7, 500, 500, 400, 400}, {601, 500}, 8, {601, 500}},
      {"x one more the other way", {7, 500, 500, 400, 400}, {399, 500}, 8, {399, 500}},
      {"y exactly at the distance does not trigger", {7, 500, 500, 400, 400}, {500, 450}, 6, {500, 500}},
      {"y alone triggers, x within", {7, 500, 500, 400, 400}, {560, 551}, 8, {560, 551}},
      {"no diagonal: both within, far in sum", {7, 500, 500, 400, 400}, {600, 550}, 6, {500, 500}},
      {"unmoved since the previous sample: -2", {7, 500, 500, 520, 510}, {520, 510}, 5, {500, 500}},
      {"moved a little: -1", {7, 500, 500, 520, 510}, {521, 510}, 6, {500, 500}},
      {"unmoved at level 1 stops at 0", {1, 500, 500, 520, 510}, {520, 510}, 0, {500, 500}},
      {"moved at level 0 stays 0", {0, 500, 500, 520, 510}, {530, 510}, 0, {500, 500}},
      {"ceiling 20", {20, 500, 500, 400, 400}, {900, 500}, 20, {900, 500}},
      {"extreme coordinates are exact", {3, INT32_MIN, 0, 0, 0}, {INT32_MAX, 0}, 4, {INT32_MAX, 0}},
  };
  for (const auto& c : cases) {
    const ShakeState after = ShakeStep(c.before, c.sample.x, c.sample.y, kDefault.x, kDefault.y, 5).State;
    EXPECT_EQ(after.ShakeLevel, c.level) << c.what;
    EXPECT_EQ(after.AnchorX, c.anchor.x) << c.what;
    EXPECT_EQ(after.AnchorY, c.anchor.y) << c.what;
    EXPECT_EQ(after.LastX, c.sample.x) << c.what;
    EXPECT_EQ(after.LastY, c.sample.y) << c.what;
  }
}

TEST(ShakeStep, FiveTriggeringTicksRaiseTheMagnifierAtTheFifth) {
  ShakeState state{0, 0, 0, 0, 0};
  const Point shake[] = {{300, 300}, {500, 300}, {300, 300}, {500, 300}, {300, 300}, {500, 300}};
  std::vector<bool> shown;
  for (const Point& p : shake) {
    const ShakeStepResult r = ShakeStep(state, p.x, p.y, kDefault.x, kDefault.y, 5);
    state = r.State;
    shown.push_back(r.ShowMagnifier);
  }
  EXPECT_EQ(state.ShakeLevel, 6);
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, true}));
}

TEST(ShakeStep, DecayFromTheCeiling) {
  const ShakeState top{20, 1000, 1000, 1000, 1000};

  // Standing still: -2 a tick, 4 at the 8th tick.
  const std::vector<Point> still(8, Point{1000, 1000});
  EXPECT_EQ(Levels(top, still), (std::vector<int32_t>{18, 16, 14, 12, 10, 8, 6, 4}));

  // Creeping one pixel a tick, never beyond the distance: -1 a tick, 4 at the 16th.
  std::vector<Point> creep;
  for (int i = 1; i <= 16; ++i) creep.push_back({1000 + i, 1000});
  const std::vector<int32_t> levels = Levels(top, creep);
  EXPECT_EQ(levels[14], 5);
  EXPECT_EQ(levels[15], 4);

  // The magnifier goes at the first tick below the sensitivity.
  ShakeState state = top;
  int hiddenAt = 0;
  for (int tick = 1; tick <= 16 && hiddenAt == 0; ++tick) {
    const ShakeStepResult r = ShakeStep(state, 1000 + tick, 1000, kDefault.x, kDefault.y, 5);
    state = r.State;
    if (!r.ShowMagnifier) hiddenAt = tick;
  }
  EXPECT_EQ(hiddenAt, 16);
}

TEST(ShakeStep, CreepingPointerTriggersEachTimeItPassesTheDistanceFromTheLastAnchor) {
  // 30 pixels a tick to the right, X distance 100: beyond the anchor at
  // 120, then again 120 further on, decaying by 1 in between.
  std::vector<Point> creep;
  for (int i = 1; i <= 8; ++i) creep.push_back({30 * i, 0});
  const ShakeState start{3, 0, 0, 0, 0};
  EXPECT_EQ(Levels(start, creep), (std::vector<int32_t>{2, 1, 0, 1, 0, 0, 0, 1}));
}

TEST(ShakeStep, FastSweepTriggersEveryTick) {
  std::vector<Point> sweep;
  for (int i = 1; i <= 6; ++i) sweep.push_back({150 * i, 0});
  EXPECT_EQ(Levels({0, 0, 0, 0, 0}, sweep), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ShakeStep, SensitivityAtOrBelowZeroShowsEveryTick) {
  for (int32_t sensitivity : {0, -3}) {
    ShakeState state{0, 0, 0, 0, 0};
    for (int tick = 0; tick < 4; ++tick) {
      const ShakeStepResult r = ShakeStep(state, 5, 5, kDefault.x, kDefault.y, sensitivity);
      state = r.State;
      EXPECT_EQ(state.ShakeLevel, 0);
      EXPECT_TRUE(r.ShowMagnifier) << "sensitivity " << sensitivity << " tick " << tick;
    }
  }
}

TEST(ShakeStep, ShowsExactlyFromTheSensitivityUp) {
  for (int32_t level = 0; level <= 18; ++level) {
    // An unmoved sample lowers the level by 2: start 2 above the level wanted.
    const ShakeState before{level + 2, 0, 0, 10, 10};
    const ShakeStepResult r = ShakeStep(before, 10, 10, 100, 100, 7);
    EXPECT_EQ(r.State.ShakeLevel, level);
    EXPECT_EQ(r.ShowMagnifier, level >= 7) << "level " << level;
  }
}

}  // namespace
