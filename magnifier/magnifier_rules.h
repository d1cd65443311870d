// The magnifier worker's arithmetic: image size, window place, the pause,
// the colour of each pixel of the enlarged image. Pure, so the edges
// (clamping, the tick count's wrap, a coverage at the threshold) can be tried
// natively.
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

// One pixel's colour.
struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
inline bool operator==(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

// A pixel of the cursor covering at least this much of 255 is drawn; one
// covering less lets the screen through.
constexpr int32_t kDrawnCoverage = 128;

// What the canvas holds at one pixel of the enlarged cursor, from what the
// cursor makes of that pixel drawn over black and drawn over white. The
// overlay is colour-keyed: only the key itself is transparent, and a cursor
// pixel blended with it would show as a tint of the key that no cursor has.
// So each pixel is either the key or a colour of the cursor at full
// strength:
//   - a pixel darker over white than over black in some colour inverts what
//     lies beneath (a monochrome I-beam's): the key inverted by the cursor's
//     colour over black, as drawing it over the key gives;
//   - otherwise its coverage is 255 less what white adds over black (the
//     most that any colour lets through): below kDrawnCoverage the key,
//     from it on the colour over black un-premultiplied (divided by the
//     coverage), the cursor's own colour;
//   - a drawn pixel of exactly the key's colour would vanish, so it takes
//     the colour next to the key, its blue one step off (docs/kept-on-purpose.md).
Rgb CanvasPixel(Rgb overBlack, Rgb overWhite, Rgb key);

// CanvasPixel for `count` pixels given as the words of 32-bit bitmaps
// (0x00RRGGBB): the cursor drawn over black, over white, and what the
// canvas holds.
void CanvasPixels(const uint32_t* overBlack, const uint32_t* overWhite, uint32_t* canvas, int32_t count, Rgb key);
