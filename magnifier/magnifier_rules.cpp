// The magnifier worker's arithmetic.
#include "magnifier/magnifier_rules.h"

#include <algorithm>

// Integer arithmetic for the magnifier's size, place, pause and colours, none of it keeping state
// between calls. CanvasPixels unpacks each pair of words, has CanvasPixel choose the colour and
// packs the result again.
int32_t DrawnLevelFor(int32_t shakeLevel) { return std::min(shakeLevel, kMaxDrawnLevel); }

int32_t ImageSide(int32_t drawnLevel) { return kPixelsPerLevel * drawnLevel; }

int32_t OverlayEdge(int32_t pointer) {
  // Widened first, since adding 1 to the largest int32_t would overflow before the clamp.
  const int64_t edge = static_cast<int64_t>(pointer) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(edge, -kWindowCoordinateLimit, kWindowCoordinateLimit));
}

bool PauseOver(uint32_t start, uint32_t now) { return now - start > kPassPauseMs; }

uint32_t PauseLeftMs(uint32_t start, uint32_t now) {
  // The 1 is there because PauseOver is strict: with 4 ms gone it gives 7, ending at 11, the first
  // count that passes.
  return PauseOver(start, now) ? 0 : kPassPauseMs + 1 - (now - start);
}

namespace {

// The colour that stands for the key where the cursor itself has it.
Rgb KeyNeighbour(Rgb key) { return Rgb{key.red, key.green, static_cast<uint8_t>(key.blue ^ 1)}; }

Rgb FromWord(uint32_t w) {
  return Rgb{static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
}

uint32_t ToWord(Rgb c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

// Half the coverage is added to round to nearest: channel 100 at coverage 200 gives 25600 / 200 =
// 128. Coverage must not be 0; CanvasPixel returns before calling with less than kDrawnCoverage.
uint8_t Unpremultiplied(uint8_t channel, int32_t coverage) {
  return static_cast<uint8_t>(std::min<int32_t>(255, (channel * 255 + coverage / 2) / coverage));
}

}  // namespace

Rgb CanvasPixel(Rgb overBlack, Rgb overWhite, Rgb key) {
  const int32_t added[] = {overWhite.red - overBlack.red, overWhite.green - overBlack.green,
                           overWhite.blue - overBlack.blue};
  const int32_t leastAdded = std::min({added[0], added[1], added[2]});
  if (leastAdded < 0) {
    // Never the key: over black such a pixel is not black.
    return Rgb{static_cast<uint8_t>(key.red ^ overBlack.red), static_cast<uint8_t>(key.green ^ overBlack.green),
               static_cast<uint8_t>(key.blue ^ overBlack.blue)};
  }
  // Black 100 and white 155 in the most transparent channel add 55, so coverage is 200.
  const int32_t coverage = 255 - std::max({added[0], added[1], added[2]});
  if (coverage < kDrawnCoverage) return key;
  const Rgb own{Unpremultiplied(overBlack.red, coverage), Unpremultiplied(overBlack.green, coverage),
                Unpremultiplied(overBlack.blue, coverage)};
  return own == key ? KeyNeighbour(key) : own;
}

void CanvasPixels(const uint32_t* overBlack, const uint32_t* overWhite, uint32_t* canvas, int32_t count, Rgb key) {
  for (int32_t i = 0; i < count; ++i)
    canvas[i] = ToWord(CanvasPixel(FromWord(overBlack[i]), FromWord(overWhite[i]), key));
}
