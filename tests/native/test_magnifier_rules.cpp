// The worker's arithmetic at its edges: image size, window edge, pause end.
#include <gtest/gtest.h>

#include <cstdint>

#include "magnifier/magnifier_rules.h"

namespace {

TEST(MagnifierRules, ImageGrowsSixteenPixelsPerLevelUpTo20) {
  const struct {
    int32_t level;
    int32_t side;
  } cases[] = {{0, 0}, {5, 80}, {10, 160}, {16, 256}, {17, 272}, {20, 320}, {21, 320}, {1000, 320}};
  for (const auto& c : cases) EXPECT_EQ(ImageSide(DrawnLevelFor(c.level)), c.side) << c.level;
}

TEST(MagnifierRules, OverlayEdgeIsOnePastThePointerWithinTheLimits) {
  const struct {
    int32_t pointer;
    int32_t edge;
  } cases[] = {
      {0, 1},         {959, 960},         {-1, 0},          {1919, 1920},     {32625, 32626},   {32626, 32627},
      {32627, 32627}, {INT32_MAX, 32627}, {-32627, -32626}, {-32628, -32627}, {-40000, -32627}, {INT32_MIN, -32627},
  };
  for (const auto& c : cases) EXPECT_EQ(OverlayEdge(c.pointer), c.edge) << c.pointer;
}

TEST(MagnifierRules, PauseEndsOnceMoreThanTenTicksHavePassed) {
  // left: what the pause still waits for, so that one wait takes it to its end.
  const struct {
    uint32_t start;
    uint32_t now;
    bool over;
    uint32_t left;
  } cases[] = {
      {1000, 1000, false, 11},
      {1000, 1004, false, 7},
      {1000, 1010, false, 1},
      {1000, 1011, true, 0},
      {1000, 1016, true, 0},  // the tick count moves in steps of about 16 ms on Windows
      // Across the wrap of the tick count.
      {0xFFFFFFF5u, 0xFFFFFFFFu, false, 1},
      {0xFFFFFFF5u, 0u, true, 0},
      {0xFFFFFFFAu, 4u, false, 1},
      {0xFFFFFFFAu, 5u, true, 0},
      {0xFFFFFFFFu, 0x0000000Au, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PauseOver(c.start, c.now), c.over) << c.start << " " << c.now;
    EXPECT_EQ(PauseLeftMs(c.start, c.now), c.left) << c.start << " " << c.now;
  }
}

}  // namespace
