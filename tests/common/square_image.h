// A 256 x 256 top-down 32-bit bitmap in a memory DC, the size of the
// magnifier's overlay: to draw what it should show and to copy what the
// screen shows, pixel by pixel. Shared by the Win32 and end-to-end tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace test_support {

class SquareImage {
 public:
  static constexpr int kSide = 256;

  SquareImage() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~SquareImage() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  SquareImage(const SquareImage&) = delete;
  SquareImage& operator=(const SquareImage&) = delete;

  HDC dc() const { return m_dc; }

  void Fill(const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(m_dc, &r, brush);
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
    BitBlt(m_dc, x - left, y - top, right - x, bottom - y, screen, x, y, SRCCOPY);
    ReleaseDC(nullptr, screen);
  }

  COLORREF At(int x, int y) const {
    GdiFlush();
    const uint32_t v = m_bits[y * kSide + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Row by row from the top.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> out;
    out.reserve(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) out.push_back(At(x, y));
    }
    return out;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
};

}  // namespace test_support
