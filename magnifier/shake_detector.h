// The shake detector's step: one pointer sample moves the shake level up or
// down. Pure, so the rules can be exercised without a window or a timer.
#pragma once

#include <cstdint>

// Everything the detector remembers between ticks.
struct ShakeState {
  int32_t ShakeLevel;  // 0..20
  int32_t AnchorX;     // the sample that last raised the level; distances are
  int32_t AnchorY;     // measured from it
  int32_t LastX;       // the previous sample, for telling a pointer that
  int32_t LastY;       // stands still from one that creeps
};

struct ShakeStepResult {
  ShakeState State;
  // The level is at or above the sensitivity: ShowMagnifier is raised and
  // the worker is started (unless one runs); otherwise ShowMagnifier is 0.
  bool ShowMagnifier;
};

constexpr int32_t kMaxShakeLevel = 20;

// One tick with the sample (x, y). A sample triggers when it lies further than
// the trigger distance from the anchor on either axis (strictly); it raises
// the level by one and becomes the anchor. Any other sample lowers the level
// by two when the pointer has not moved since the previous sample, else by
// one. The level counts ticks, not time.
ShakeStepResult ShakeStep(const ShakeState& state, int32_t x, int32_t y, int32_t xTriggerDistance,
                          int32_t yTriggerDistance, int32_t sensitivity);
