// Finding the image in an ICO file's bytes that the tray icon is made from.
// Pure code: it only reads inside the buffer it is given, and any header,
// directory entry or image that does not fit means there is no image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ico {

// One image of an ICO file, as CreateIconFromResourceEx wants it.
struct Image {
  const uint8_t* bytes = nullptr;  // the image's bytes inside the file buffer
  uint32_t size = 0;               // the directory entry's image size
  int32_t width = 0;               // biWidth of the image's BITMAPINFOHEADER
  int32_t height = 0;              // biHeight: colour and mask rows together
  uint16_t bitCount = 0;           // biBitCount
};

// Which directory entry a walk prefers.
enum class Preference {
  // The first entry 16 pixels wide with at least 16 colours.
  Small16,
  // The fall-back walk: the first entry 32 pixels wide.
  Wide32,
};

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapInfoHeaderSize = 40;

// Walks the directory and returns the preferred entry's image, or the last
// entry's when none is preferred. No image when the header is not that of an
// icon or cursor file (reserved 0, type 1 or 2, at least one entry), or when
// the directory or the chosen image does not lie inside the buffer or is too
// short for its BITMAPINFOHEADER.
std::optional<Image> FindImage(const uint8_t* file, std::size_t fileSize, Preference preference);

}  // namespace ico
