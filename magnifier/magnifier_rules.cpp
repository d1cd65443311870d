// The magnifier worker's arithmetic.
#include "magnifier/magnifier_rules.h"

#include <algorithm>

int32_t DrawnLevelFor(int32_t shakeLevel) { return std::min(shakeLevel, kMaxDrawnLevel); }

int32_t ImageSide(int32_t drawnLevel) { return kPixelsPerLevel * drawnLevel; }

int32_t OverlayEdge(int32_t pointer) {
  // Widened before the addition, because a pointer of INT32_MAX plus 1 would overflow in 32 bits.
  const int64_t edge = static_cast<int64_t>(pointer) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(edge, -kWindowCoordinateLimit, kWindowCoordinateLimit));
}

bool PauseOver(uint32_t start, uint32_t now) { return now - start > kPassPauseMs; }

uint32_t PauseLeftMs(uint32_t start, uint32_t now) {
  // The extra 1 matches PauseOver's strict comparison: with 4 ms elapsed, 7 remain, ending at 11.
  return PauseOver(start, now) ? 0 : kPassPauseMs + 1 - (now - start);
}
