// A 256 x 256 top-down 32-bit bitmap in a memory DC, the size of the
// magnifier's overlay: to draw what it should show and to copy what the
// screen shows, pixel by pixel. Shared by the Win32 and end-to-end tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "magnifier/magnifier_rules.h"
#include "platform/memory_bitmap.h"

namespace test_support {

class SquareImage {
 public:
  static constexpr int kSide = 256;

  SquareImage() { m_bitmap.Make(kSide, kSide); }
  SquareImage(const SquareImage&) = delete;
  SquareImage& operator=(const SquareImage&) = delete;

  HDC dc() const { return m_bitmap.dc(); }

  void Fill(const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc(), &r, brush);
    DeleteObject(brush);
  }
  void Fill(COLORREF colour) { Fill(RECT{0, 0, kSide, kSide}, colour); }

  // The screen's pixels from (left, top) on. Where the square reaches
  // beyond the screen its pixels are left as they were: only the part on
  // the screen is copied (under Wine a copy from beyond it copies nothing).
  void CopyScreen(int left, int top) {
    const int x = left < 0 ? 0 : left;
    const int y = top < 0 ? 0 : top;
    const int right = left + kSide < GetSystemMetrics(SM_CXSCREEN) ? left + kSide : GetSystemMetrics(SM_CXSCREEN);
    const int bottom = top + kSide < GetSystemMetrics(SM_CYSCREEN) ? top + kSide : GetSystemMetrics(SM_CYSCREEN);
    if (right <= x || bottom <= y) return;
    HDC screen = GetDC(nullptr);
    BitBlt(dc(), x - left, y - top, right - x, bottom - y, screen, x, y, SRCCOPY);
    ReleaseDC(nullptr, screen);
  }

  // `cursor` at `side` x `side` pixels at the top-left, as the magnifier's
  // canvas holds it: drawn over black and over white, and each pixel made
  // the key or the cursor's own colour by the program's rule (CanvasPixel).
  void DrawEnlarged(HCURSOR cursor, int side, COLORREF key) {
    SquareImage overBlack;
    SquareImage overWhite;
    overBlack.Fill(RGB(0, 0, 0));
    overWhite.Fill(RGB(255, 255, 255));
    DrawIconEx(overBlack.dc(), 0, 0, cursor, side, side, 0, nullptr, DI_NORMAL);
    DrawIconEx(overWhite.dc(), 0, 0, cursor, side, side, 0, nullptr, DI_NORMAL);
    GdiFlush();
    CanvasPixels(overBlack.m_bitmap.bits(), overWhite.m_bitmap.bits(), m_bitmap.bits(), kSide * kSide,
                 Rgb{GetRValue(key), GetGValue(key), GetBValue(key)});
  }

  COLORREF At(int x, int y) const {
    GdiFlush();
    return Word(y * kSide + x);
  }
  // Row by row from the top.
  std::vector<COLORREF> Pixels() const {
    GdiFlush();
    std::vector<COLORREF> out;
    out.reserve(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) out.push_back(Word(i));
    return out;
  }

 private:
  // The pixel as a COLORREF, once GDI has drawn what it was given here.
  COLORREF Word(int i) const {
    const uint32_t v = m_bitmap.bits()[i];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  platform::MemoryBitmap m_bitmap;
};

}  // namespace test_support
