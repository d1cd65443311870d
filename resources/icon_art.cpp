// Draws the icon with 4 x 4 supersampling and packs it as an ICO file.
#include "resources/icon_art.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace icon_art {
namespace {

struct Rgba {
  double r, g, b, a;  // straight colour, alpha 0..1
};

struct Vec {
  double x, y;
};

// The classic pointer outline on a 12 x 21 grid, tip first.
constexpr Vec kArrow[] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
constexpr int kArrowPoints = sizeof(kArrow) / sizeof(kArrow[0]);
// Scales the grid to pixels: the arrow is 12 * 2.55 = 30.6 wide and 20 * 2.55 = 51 high, so from
// its tip it spans x 41 to 71.6 and y 27 to 78, within the lens.
constexpr double kArrowScale = 2.55;
constexpr Vec kArrowTip = {41.0, 27.0};

constexpr Vec kLensCentre = {54.0, 54.0};
constexpr double kLensRadius = 40.0;
// Centred on kLensRadius, so the ring covers radii 35.5 to 44.5 and hides the rim of the glass.
constexpr double kRingWidth = 9.0;

Vec ArrowPoint(int i) { return {kArrowTip.x + kArrow[i].x * kArrowScale, kArrowTip.y + kArrow[i].y * kArrowScale}; }

// Even-odd rule: counts the edges that a ray from p to the right crosses. For p = (45, 40) only
// the slanted right side, at x = 54, lies to the right, so one crossing means inside.
bool InsideArrow(Vec p) {
  bool inside = false;
  for (int i = 0, j = kArrowPoints - 1; i < kArrowPoints; j = i++) {
    const Vec a = ArrowPoint(i);
    const Vec b = ArrowPoint(j);
    // The first test passes only when the ends lie on different sides of p.y, which skips
    // horizontal edges, so the division never meets a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double SegmentDistance(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // t is where p projects onto the line, 0 at a and 1 at b. The two points must differ, or this
  // divides zero by zero.
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  // Beyond either end the distance is taken to the end point, which gives the handle its round
  // ends.
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

double ArrowEdgeDistance(Vec p) {
  double best = 1e9;
  for (int i = 0, j = kArrowPoints - 1; i < kArrowPoints; j = i++) {
    best = std::min(best, SegmentDistance(p, ArrowPoint(i), ArrowPoint(j)));
  }
  return best;
}

// Porter-Duff "over" of a layer onto what lies below.
Rgba Over(Rgba top, Rgba below) {
  // Glass with alpha 0.45 over the opaque handle gives alpha 0.45 + 0.55 = 1 and red 0.72 * 0.45 +
  // 0.20 * 0.55 = 0.434.
  const double a = top.a + below.a * (1.0 - top.a);
  if (a <= 0.0) return {0, 0, 0, 0};
  auto mix = [&](double t, double u) { return (t * top.a + u * below.a * (1.0 - top.a)) / a; };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

// Colour of the picture at one point. Layers are laid from back to front, so the order of the
// steps decides what covers what.
Rgba Sample(Vec p) {
  Rgba c{0, 0, 0, 0};
  const double dx = p.x - kLensCentre.x;
  const double dy = p.y - kLensCentre.y;
  const double r = std::sqrt(dx * dx + dy * dy);

  // Handle: a thick bar from the ring towards the bottom right corner.
  const Vec handleFrom{kLensCentre.x + 30.0, kLensCentre.y + 30.0};
  // The bar reaches 8 beyond this point, to 127, and so stays inside the 128-pixel picture.
  const Vec handleTo{119.0, 119.0};
  if (SegmentDistance(p, handleFrom, handleTo) <= 8.0) c = Over({0.20, 0.13, 0.08, 1.0}, c);
  // Glass: a light, half-transparent blue disc.
  if (r <= kLensRadius) c = Over({0.72, 0.87, 1.0, 0.45}, c);
  // Ring around the glass.
  if (std::fabs(r - kLensRadius) <= kRingWidth / 2.0) c = Over({0.10, 0.30, 0.62, 1.0}, c);
  // The pointer: white with a black outline.
  const double edge = ArrowEdgeDistance(p);
  const bool inside = InsideArrow(p);
  // Black covers the shape and 2.2 pixels around it; white then covers only what lies deeper than
  // 2.2 inside. The outline left is 4.4 wide, centred on the edge.
  if (inside || edge <= 2.2) c = Over({0.0, 0.0, 0.0, 1.0}, c);
  if (inside && edge > 2.2) c = Over({1.0, 1.0, 1.0, 1.0}, c);
  return c;
}

// Low byte first, as ICO files need, whatever the byte order of the building machine. Bits above
// 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> BuildIconFile() {
  constexpr int kSub = 4;
  std::vector<uint8_t> bgra(static_cast<std::size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          // Samples sit at the centres of the sub-cells: 0.125, 0.375, 0.625 and 0.875 of a pixel.
          const Rgba s = Sample({x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub});
          // Weighting by alpha keeps empty samples, which are black, from darkening the edges: 8
          // opaque white samples and 8 empty ones give 8 / 8 = full white with alpha 128.
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      uint8_t* px = &bgra[(static_cast<std::size_t>(y) * kSize + x) * 4];
      const double n = kSub * kSub;
      const int alpha = static_cast<int>(std::lround(a / n * 255.0));
      // Also keeps the divisions by a below from meeting zero.
      if (alpha == 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      px[0] = static_cast<uint8_t>(std::lround(std::clamp(b / a, 0.0, 1.0) * 255.0));
      px[1] = static_cast<uint8_t>(std::lround(std::clamp(g / a, 0.0, 1.0) * 255.0));
      px[2] = static_cast<uint8_t>(std::lround(std::clamp(r / a, 0.0, 1.0) * 255.0));
      px[3] = static_cast<uint8_t>(alpha);
    }
  }

  constexpr uint32_t kColourBytes = kSize * kSize * 4;  // 65,536
  // Mask rows must fill whole 4-byte units. A row here takes 128 / 8 = 16 bytes and needs no
  // padding; another kSize might.
  constexpr uint32_t kMaskBytes = kSize * (kSize / 8);  // 2,048
  // 40 + 65,536 + 2,048 = 67,624; with the 22 bytes in front the file has 67,646, which
  // kTrayIconImageSize has to match.
  constexpr uint32_t kImageBytes = 40 + kColourBytes + kMaskBytes;

  std::vector<uint8_t> out;
  out.reserve(22 + kImageBytes);
  Put16(out, 0);         // reserved
  Put16(out, 1);         // type: icon
  Put16(out, 1);         // one image
  out.push_back(kSize);  // width
  out.push_back(kSize);  // height
  out.push_back(0);      // colour count
  out.push_back(0);      // reserved
  Put16(out, 1);         // planes
  Put16(out, 32);        // bits per pixel
  Put32(out, kImageBytes);
  // The 6-byte file header plus one 16-byte directory entry.
  Put32(out, 22);  // image offset

  Put32(out, 40);            // biSize
  Put32(out, kSize);         // biWidth
  Put32(out, kSize * 2);     // biHeight: colour and mask rows together
  Put16(out, 1);             // biPlanes
  Put16(out, 32);            // biBitCount
  Put32(out, 0);             // biCompression BI_RGB
  Put32(out, kColourBytes);  // biSizeImage
  // Resolution and palette fields, all zero, complete the 40-byte header.
  for (int i = 0; i < 4; ++i) Put32(out, 0);

  for (int row = kSize - 1; row >= 0; --row) {  // bottom row first
    const uint8_t* src = &bgra[static_cast<std::size_t>(row) * kSize * 4];
    out.insert(out.end(), src, src + static_cast<std::size_t>(kSize) * 4);
  }
  for (int row = kSize - 1; row >= 0; --row) {  // AND mask: 1 = transparent
    for (int byte = 0; byte < kSize / 8; ++byte) {
      uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        // The leftmost pixel takes the highest bit: x = 10 is byte 1, bit 2, so 0x20.
        if (bgra[(row * kSize + x) * 4 + 3] == 0) bits |= static_cast<uint8_t>(0x80 >> bit);
      }
      out.push_back(bits);
    }
  }
  return out;
}

}  // namespace icon_art
