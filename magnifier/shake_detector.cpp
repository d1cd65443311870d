// The shake detector's step.
#include "magnifier/shake_detector.h"

#include <algorithm>

namespace {

// Differences of screen coordinates taken in 64 bits: the distances must be
// exact, whatever values the settings or the pointer hold.
bool FurtherThan(int32_t a, int32_t b, int32_t distance) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return (d < 0 ? -d : d) > distance;
}

}  // namespace

ShakeStepResult ShakeStep(const ShakeState& state, int32_t x, int32_t y, int32_t xTriggerDistance,
                          int32_t yTriggerDistance, int32_t sensitivity) {
  ShakeState next = state;
  if (FurtherThan(x, state.AnchorX, xTriggerDistance) || FurtherThan(y, state.AnchorY, yTriggerDistance)) {
    next.ShakeLevel = std::min(state.ShakeLevel + 1, kMaxShakeLevel);
    next.AnchorX = x;
    next.AnchorY = y;
  } else {
    const bool unmoved = x == state.LastX && y == state.LastY;
    next.ShakeLevel = std::max(state.ShakeLevel - (unmoved ? 2 : 1), 0);
  }
  next.LastX = x;
  next.LastY = y;
  return {next, next.ShakeLevel >= sensitivity};
}
