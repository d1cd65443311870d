// The worker's arithmetic at its edges: image size, window edge, pause end,
// the colour of a pixel of the enlarged image.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "magnifier/magnifier_rules.h"

// Where the assertions find it, beside Rgb.
void PrintTo(Rgb c, std::ostream* out) { *out << "(" << +c.red << ", " << +c.green << ", " << +c.blue << ")"; }

namespace {

TEST(MagnifierRules, ImageGrowsSixteenPixelsPerLevelUpTo20) {
  const struct {
    int32_t level;
    int32_t side;
  } cases[] = {{0, 0}, {5, 80}, {10, 160}, {16, 256}, {17, 272}, {20, 320}, {21, 320}, {1000, 320}};
  for (const auto& c : cases) EXPECT_EQ(ImageSide(DrawnLevelFor(c.level)), c.side) << c.level;
}

TEST(MagnifierRules, OverlayEdgeIsOnePastThePointerWithinTheLimits) {
  const struct {
    int32_t pointer;
    int32_t edge;
  } cases[] = {
      {0, 1},         {959, 960},         {-1, 0},          {1919, 1920},     {32625, 32626},   {32626, 32627},
      {32627, 32627}, {INT32_MAX, 32627}, {-32627, -32626}, {-32628, -32627}, {-40000, -32627}, {INT32_MIN, -32627},
  };
  for (const auto& c : cases) EXPECT_EQ(OverlayEdge(c.pointer), c.edge) << c.pointer;
}

TEST(MagnifierRules, PauseEndsOnceMoreThanTenTicksHavePassed) {
  // left: what the pause still waits for, so that one wait takes it to its end.
  const struct {
    uint32_t start;
    uint32_t now;
    bool over;
    uint32_t left;
  } cases[] = {
      {1000, 1000, false, 11},
      {1000, 1004, false, 7},
      {1000, 1010, false, 1},
      {1000, 1011, true, 0},
      {1000, 1016, true, 0},  // the tick count moves in steps of about 16 ms on Windows
      // Across the wrap of the tick count.
      {0xFFFFFFF5u, 0xFFFFFFFFu, false, 1},
      {0xFFFFFFF5u, 0u, true, 0},
      {0xFFFFFFFAu, 4u, false, 1},
      {0xFFFFFFFAu, 5u, true, 0},
      {0xFFFFFFFFu, 0x0000000Au, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PauseOver(c.start, c.now), c.over) << c.start << " " << c.now;
    EXPECT_EQ(PauseLeftMs(c.start, c.now), c.left) << c.start << " " << c.now;
  }
}

constexpr Rgb kKey{255, 0, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The cursor's pixel as DrawIconEx blends it: over black its colour times
// its coverage, rounded, over white that plus what the rest lets through.
struct Drawn {
  Rgb overBlack;
  Rgb overWhite;
};
Drawn Blended(Rgb colour, int coverage) {
  auto times = [&](uint8_t c) { return static_cast<uint8_t>((c * coverage + 127) / 255); };
  const Rgb black{times(colour.red), times(colour.green), times(colour.blue)};
  const auto plus = static_cast<uint8_t>(255 - coverage);
  return {black, Rgb{static_cast<uint8_t>(black.red + plus), static_cast<uint8_t>(black.green + plus),
                     static_cast<uint8_t>(black.blue + plus)}};
}

TEST(MagnifierRules, AnEnlargedPixelIsTheKeyOrTheCursorsOwnColourAtFullStrength) {
  const struct {
    const char* what;
    Drawn drawn;
    Rgb key;
    Rgb shown;
  } cases[] = {
      // clang-format off
      {"transparent", {kBlack, kWhite}, kKey, kKey},
      {"opaque black", {kBlack, kBlack}, kKey, kBlack},
      {"opaque white", {kWhite, kWhite}, kKey, kWhite},
      {"opaque colour", {{200, 40, 40}, {200, 40, 40}}, kKey, {200, 40, 40}},
      // The arrow's shadow and the outer edge of its outline: the key, not
      // a dark magenta.
      {"shadow, 35 of 255", Blended(kBlack, 35), kKey, kKey},
      {"a white edge, 100 of 255", Blended(kWhite, 100), kKey, kKey},
      // Half covered: drawn from 128 of 255 on.
      {"black, 127 of 255", Blended(kBlack, 127), kKey, kKey},
      {"black, 128 of 255", Blended(kBlack, 128), kKey, kBlack},
      {"white, 128 of 255", Blended(kWhite, 128), kKey, kWhite},
      // Mostly covered: the colour divided by the coverage, rounded, so at
      // full strength, not darkened (premultiplied it would be 25, 75, 125).
      {"a colour, 160 of 255", Blended({40, 120, 200}, 160), kKey, {40, 120, 199}},
      {"light grey, 222 of 255", Blended({155, 155, 155}, 222), kKey, {155, 155, 155}},
      {"the divided colour is cut at 255", {{250, 0, 0}, {255, 55, 55}}, kKey, {255, 0, 0}},
      // The least covered colour counts: a pixel that lets the blue of what
      // lies beneath through lets the screen through.
      {"blue let through", {kBlack, {0, 0, 200}}, kKey, kKey},
      {"red let through a little", {{0, 0, 0}, {100, 0, 0}}, kKey, {0, 0, 0}},
      // Inverting pixels invert the key, as drawn over it: a monochrome
      // I-beam shows green over the key's magenta.
      {"inverting", {kWhite, kBlack}, kKey, {0, 255, 0}},
      {"inverting by a colour", {{200, 50, 0}, {55, 205, 255}}, kKey, {55, 50, 255}},
      {"inverting by white over another key", {kWhite, kBlack}, {0, 128, 0}, {255, 127, 255}},
      // The key's own colour in the cursor stays visible, one step of blue
      // off; also where the division comes out at the key.
      {"opaque key colour", {kKey, kKey}, kKey, {255, 0, 254}},
      {"key colour, 128 of 255", {{128, 0, 128}, {255, 127, 255}}, kKey, {255, 0, 254}},
      {"black with black as the key", {kBlack, kBlack}, kBlack, {0, 0, 1}},
      {"transparent with black as the key", {kBlack, kWhite}, kBlack, kBlack},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanvasPixel(c.drawn.overBlack, c.drawn.overWhite, c.key), c.shown) << c.what;
  }
}

// The words of a 32-bit bitmap hold red, green and blue from the high byte
// down; each is read and written so.
TEST(MagnifierRules, CanvasPixelsTakesAndGivesBitmapWords) {
  const uint32_t overBlack[] = {0x00C8280Au, 0x00000000u, 0x00FFFFFFu, 0x00FF00FFu};
  const uint32_t overWhite[] = {0x00C8280Au, 0x00FFFFFFu, 0x00000000u, 0x00FF00FFu};
  uint32_t canvas[4] = {};
  CanvasPixels(overBlack, overWhite, canvas, 4, kKey);
  EXPECT_EQ(canvas[0], 0x00C8280Au) << "an opaque colour";
  EXPECT_EQ(canvas[1], 0x00FF00FFu) << "transparent: the key";
  EXPECT_EQ(canvas[2], 0x0000FF00u) << "inverting";
  EXPECT_EQ(canvas[3], 0x00FF00FEu) << "the key's own colour";
}

}  // namespace
