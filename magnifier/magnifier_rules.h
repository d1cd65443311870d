// The magnifier worker's arithmetic: image size, window place, the pause.
// Pure, so the edges (clamping, the tick count's wrap) can be tried natively.
#pragma once

#include <cstdint>

constexpr int32_t kPixelsPerLevel = 16;
constexpr int32_t kMaxDrawnLevel = 20;
// The pause between passes ends once the tick count has advanced by more
// than this.
constexpr uint32_t kPassPauseMs = 10;
// A window place beyond it wraps where Windows packs it in 16 bits
// (docs/kept-on-purpose.md).
constexpr int32_t kWindowCoordinateLimit = 32627;

// The level an image is drawn for: the shake level, at most 20.
int32_t DrawnLevelFor(int32_t shakeLevel);

// Side of the square image for a drawn level (16 pixels per level). The
// canvas cuts anything beyond its 256 x 256.
int32_t ImageSide(int32_t drawnLevel);

// The overlay's edge for a pointer coordinate: one pixel past the pointer,
// kept within what a window position can hold.
int32_t OverlayEdge(int32_t pointer);

// Whether the pause that began at tick count `start` is over at `now`. The
// difference is taken modulo 2^32, so the pause also ends across the wrap of
// the tick count after 49.7 days.
bool PauseOver(uint32_t start, uint32_t now);
// How long that pause still has to wait at `now`; 0 once it is over.
uint32_t PauseLeftMs(uint32_t start, uint32_t now);
