// A 32-bit top-down bitmap in a memory DC of its own, its pixels in reach
// as words of 0x00RRGGBB, row by row: to draw into with GDI and to read and
// write pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/unique_handle.h"

namespace platform {

class MemoryBitmap {
 public:
  MemoryBitmap() = default;
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  // False when the system gives no DC or bitmap; the bitmap stays empty.
  bool Make(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    UniqueMemoryDC dc(::CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    UniqueGdiObject bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap) return false;
    ::SelectObject(dc.get(), bitmap.get());
    // The DC goes first (the member declared last), and the bitmap is free
    // to go once no DC holds it.
    m_bitmap = std::move(bitmap);
    m_dc = std::move(dc);
    m_bits = static_cast<uint32_t*>(bits);
    m_count = width * height;
    return true;
  }
  void Drop() {
    m_dc.reset();
    m_bitmap.reset();
    m_bits = nullptr;
    m_count = 0;
  }

  explicit operator bool() const noexcept { return m_bits != nullptr; }
  HDC dc() const noexcept { return m_dc.get(); }
  // The pixels; what GDI was given to draw here is in them after GdiFlush.
  uint32_t* bits() const noexcept { return m_bits; }
  int count() const noexcept { return m_count; }

  void Fill(COLORREF colour) {
    ::GdiFlush();  // what GDI still has to draw here lands before the words are written
    const uint32_t word = (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
    for (int i = 0; i < m_count; ++i) m_bits[i] = word;
  }

 private:
  UniqueGdiObject m_bitmap;
  UniqueMemoryDC m_dc;
  uint32_t* m_bits = nullptr;
  int m_count = 0;
};

}  // namespace platform
