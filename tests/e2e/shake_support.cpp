// Shaking the real pointer, and reading the enlarged cursor off the screen.
#include "tests/e2e/shake_support.h"

#include <cstdint>
#include <sstream>

#include "tests/common/square_image.h"

namespace e2e {

namespace {

constexpr int kOverlaySide = 256;
constexpr COLORREF kKey = RGB(255, 0, 255);

}  // namespace

Shaker::Shaker(std::vector<POINT> positions, DWORD periodMs) : m_positions(std::move(positions)), m_periodMs(periodMs) {}

bool Shaker::ShakeUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD lastStroke = GetTickCount() - m_periodMs;
  return WaitFor(
      [&] {
        if (condition()) return true;
        if (GetTickCount() - lastStroke >= m_periodMs) {
          const POINT p = m_positions[m_next];
          m_next = (m_next + 1) % m_positions.size();
          MovePointer(p.x, p.y);
          ++m_strokes;
          lastStroke = GetTickCount();
        }
        return false;
      },
      timeoutMs, 2);
}

bool OverlayAt(HWND overlay, POINT pointer) {
  RECT r{};
  if (!GetWindowRect(overlay, &r)) return false;
  return r.left == pointer.x + 1 && r.top == pointer.y + 1 && r.right - r.left == kOverlaySide &&
         r.bottom - r.top == kOverlaySide;
}

std::string EnlargedCursorDifference(const RECT& overlay, HCURSOR cursor, int side) {
  test_support::SquareImage want;
  want.Fill(kKey);
  DrawIconEx(want.dc(), 0, 0, cursor, side, side, 0, nullptr, DI_NORMAL);
  test_support::SquareImage got;
  got.CopyScreen(overlay.left, overlay.top);

  int differing = 0;
  int cursorPixels = 0;
  std::ostringstream first;
  for (int y = 0; y < kOverlaySide; ++y) {
    for (int x = 0; x < kOverlaySide; ++x) {
      const COLORREF w = want.At(x, y);
      const COLORREF g = got.At(x, y);
      if (w != kKey) ++cursorPixels;
      const bool wrong = g == kKey || (w != kKey && w != g);
      if (wrong && differing++ == 0) {
        first << " first at (" << x << ", " << y << "): want 0x" << std::hex << w << " got 0x" << g << std::dec;
      }
    }
  }
  if (cursorPixels == 0) return "the cursor draws nothing at this size";
  if (differing == 0) return std::string();
  return std::to_string(differing) + " of the overlay's pixels differ;" + first.str();
}

}  // namespace e2e
