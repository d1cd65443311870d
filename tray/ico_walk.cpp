// The ICO directory walk.
#include "tray/ico_walk.h"

namespace ico {
namespace {

uint16_t Le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t Le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

bool Preferred(const uint8_t* entry, Preference preference) {
  const uint8_t width = entry[0];
  const uint8_t colourCount = entry[2];
  if (preference == Preference::Small16) return width == 16 && colourCount >= 16;
  return width == 32;
}

}  // namespace

std::optional<Image> FindImage(const uint8_t* file, std::size_t fileSize, Preference preference) {
  if (!file || fileSize < kHeaderSize) return std::nullopt;
  const uint16_t reserved = Le16(file);
  const uint16_t type = Le16(file + 2);
  const uint16_t count = Le16(file + 4);
  if (reserved != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
  // The whole directory must be there before any entry is trusted.
  if (fileSize - kHeaderSize < static_cast<std::size_t>(count) * kEntrySize) return std::nullopt;

  const uint8_t* chosen = file + kHeaderSize + (count - 1) * kEntrySize;  // the last, unless one is preferred
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = file + kHeaderSize + i * kEntrySize;
    if (Preferred(entry, preference)) {
      chosen = entry;
      break;
    }
  }

  const uint32_t size = Le32(chosen + 8);
  const uint32_t offset = Le32(chosen + 12);
  // Compared by subtraction so that a huge offset or size cannot wrap around.
  if (offset > fileSize || size > fileSize - offset) return std::nullopt;
  if (size < kBitmapInfoHeaderSize) return std::nullopt;

  Image image;
  image.bytes = file + offset;
  image.size = size;
  image.width = static_cast<int32_t>(Le32(image.bytes + 4));
  image.height = static_cast<int32_t>(Le32(image.bytes + 8));
  image.bitCount = Le16(image.bytes + 14);
  return image;
}

}  // namespace ico
