// The order of the two runs of a round, for the figures that measure
// Quillfinch and its reference in turn (the cost while shown, the start-up).
// Whatever runs second meets a machine that the first has just warmed or
// loaded (caches, the wineserver's tables, a busy host), so the order
// alternates from round to round and that bias falls on both alike.
#pragma once

namespace bench {

// Whether Quillfinch runs first in the round, counted from 0.
constexpr bool QuillfinchFirst(int round) { return round % 2 == 0; }

}  // namespace bench
