// Shaking the real pointer from the test driver, and what the magnifier is
// expected to show, for the end-to-end tests of the magnifier.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace e2e {

// Moves the pointer through the positions in turn, one stroke per period,
// for as long as the condition does not hold (checked between strokes as
// well); returns whether it held before the time-out. Any two of the
// positions should lie further apart than a trigger distance, so that every
// tick that sees a new one counts, however the ticks fall between strokes.
class Shaker {
 public:
  explicit Shaker(std::vector<POINT> positions, DWORD periodMs = 50);
  bool ShakeUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultTimeoutMs);
  // Strokes made so far.
  int Strokes() const { return m_strokes; }
  // Where the last stroke left the pointer.
  POINT Current() const { return m_positions[m_next == 0 ? m_positions.size() - 1 : m_next - 1]; }

 private:
  std::vector<POINT> m_positions;
  DWORD m_periodMs;
  size_t m_next = 0;
  int m_strokes = 0;
};

// Whether the window's top-left is the pointer + (1, 1) and it is 256 x 256.
bool OverlayAt(HWND overlay, POINT pointer);

// Compares the screen under the overlay's rectangle with `cursor` drawn at
// `side` x `side` pixels at its top-left: every pixel the cursor covers must
// show it, and none may show the key colour RGB(255, 0, 255). Empty when
// they agree; otherwise the first difference.
std::string EnlargedCursorDifference(const RECT& overlay, HCURSOR cursor, int side);

}  // namespace e2e
