// The ICO directory walk on arbitrary bytes, for both preferences: it reads
// only inside the buffer, and its choice agrees with a plain walk that
// checks every field before it trusts it. A change to which image the walk
// picks or to what it checks goes into that plain walk, Model, here; what
// holds whichever image it picks goes into fuzz_ico.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tray/ico_walk.h"

namespace {

// Reads a little-endian number from its highest byte down, so bytes 10 00 (hex) give 16. The index
// is unchecked: callers must first prove that the field lies inside the file.
uint64_t Field(const std::vector<uint8_t>& file, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value * 256 + file[at + static_cast<std::size_t>(i)];
  return value;
}

struct Expected {
  std::size_t offset;
  uint32_t size;
  int32_t width, height;
  uint16_t bitCount;
};

std::optional<Expected> Model(const std::vector<uint8_t>& file, ico::Preference preference) {
  if (file.size() < 6) return std::nullopt;
  const uint64_t type = Field(file, 2, 2);
  const uint64_t count = Field(file, 4, 2);
  if (Field(file, 0, 2) != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
  // One entry needs 22 bytes in all. Passing this keeps the entry reads below in bounds.
  if (6 + 16 * count > file.size()) return std::nullopt;

  // The last entry is the fallback when none matches; with three entries it starts at 38. A count
  // of zero has already returned, so the subtraction cannot wrap.
  std::size_t chosen = 6 + 16 * static_cast<std::size_t>(count - 1);
  for (std::size_t entry = 6; entry < 6 + 16 * count; entry += 16) {
    // Small16 also needs at least 16 in the entry's third byte, while Wide32 looks at the width
    // alone. The first match wins.
    const bool preferred =
        preference == ico::Preference::Small16 ? file[entry] == 16 && file[entry + 2] >= 16 : file[entry] == 32;
    if (preferred) {
      chosen = entry;
      break;
    }
  }
  const uint64_t size = Field(file, chosen + 8, 4);
  const uint64_t offset = Field(file, chosen + 12, 4);
  // Both fields are below 2^32, so their 64-bit sum cannot wrap. The minimum of 40 also covers the
  // header reads below, which end at byte 16.
  if (offset + size > file.size() || size < 40) return std::nullopt;
  const auto at = static_cast<std::size_t>(offset);
  return Expected{at, static_cast<uint32_t>(size), static_cast<int32_t>(static_cast<uint32_t>(Field(file, at + 4, 4))),
                  static_cast<int32_t>(static_cast<uint32_t>(Field(file, at + 8, 4))),
                  static_cast<uint16_t>(Field(file, at + 14, 2))};
}

}  // namespace

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::vector<uint8_t> file(data, data + size);
  for (ico::Preference preference : {ico::Preference::Small16, ico::Preference::Wide32}) {
    const std::optional<ico::Image> image = ico::FindImage(file.data(), file.size(), preference);
    const std::optional<Expected> expected = Model(file, preference);
    Check(image.has_value() == expected.has_value());
    // Presence already agrees here, so expected can be dereferenced whenever image can.
    if (!image) continue;
    Check(image->bytes == file.data() + expected->offset);
    Check(image->size == expected->size && image->width == expected->width && image->height == expected->height &&
          image->bitCount == expected->bitCount);
  }
  return 0;
}
