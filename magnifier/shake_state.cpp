// The shared words, defined in the pure core beside their declarations;
// only the tick (shake_timer_win.cpp) and the worker use them.
#include "magnifier/shake_state.h"

std::atomic<int32_t> ShakeLevel{0};
std::atomic<int32_t> ShowMagnifier{0};
std::atomic<int32_t> MagnifierRunning{0};
