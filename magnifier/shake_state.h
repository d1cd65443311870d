// The words the UI thread and the magnifier worker share. Stored and loaded
// whole; every read-modify-write of them happens on the UI thread, so no lock
// is needed. Defined in the pure core, shake_state.cpp, beside this header.
#pragma once

#include <atomic>
#include <cstdint>

// The current shake level, 0..20: written by the tick, read by the worker to
// size the image.
extern std::atomic<int32_t> ShakeLevel;
// 1 while the magnifier is to be shown: written by the tick, tested by the
// worker before each pass.
extern std::atomic<int32_t> ShowMagnifier;
// 1 from the start of a worker until it has hidden the overlay: set by
// StartMagnifier, cleared by the worker as its last step.
extern std::atomic<int32_t> MagnifierRunning;
