// The cursor enlarged as the canvas shows it. Drawn over the key colour, a
// cursor's soft edge and shadow would blend into tints of the key, which
// show; so it is drawn once over black and once over white, which tells
// each pixel's coverage and colour apart, and each pixel of the image
// becomes the key or the cursor's own colour (CanvasPixel). The overlay's
// worker and the bench's pass floor make their images with this, so that
// the floor draws what the overlay draws.
#pragma once

#include <windows.h>

#include <algorithm>

#include "magnifier/magnifier_rules.h"
#include "platform/memory_bitmap.h"

class EnlargedCursor {
 public:
  // Squares of side x side, made at the first drawing and kept for the next.
  explicit EnlargedCursor(int side) : m_side(side) {}

  // The cursor's first frame scaled to imageSide x imageSide at the squares'
  // top-left, over black and over white; the squares cut what lies beyond.
  // False when the squares cannot be made.
  bool Draw(HCURSOR cursor, int imageSide) {
    if (!m_overBlack && !m_overBlack.Make(m_side, m_side)) return false;
    if (!m_overWhite && !m_overWhite.Make(m_side, m_side)) return false;
    m_overBlack.Fill(RGB(0, 0, 0));
    m_overWhite.Fill(RGB(255, 255, 255));
    DrawIconEx(m_overBlack.dc(), 0, 0, cursor, imageSide, imageSide, 0, nullptr, DI_NORMAL);
    DrawIconEx(m_overWhite.dc(), 0, 0, cursor, imageSide, imageSide, 0, nullptr, DI_NORMAL);
    GdiFlush();  // the pixels hold the drawing before they are read
    return true;
  }

  // The last drawing as the canvas holds it, written into `image`, a bitmap
  // of the squares' size.
  void PutInto(platform::MemoryBitmap& image, COLORREF key) const {
    CanvasPixels(m_overBlack.bits(), m_overWhite.bits(), image.bits(), std::min(image.count(), m_overBlack.count()),
                 Rgb{GetRValue(key), GetGValue(key), GetBValue(key)});
  }

 private:
  int m_side;
  platform::MemoryBitmap m_overBlack;
  platform::MemoryBitmap m_overWhite;
};
