// Small helpers the fuzz targets share: a check that stops the run where
// libFuzzer can see it, and the characters of a GBK text walked the plain way.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// starts[i] is true when a character begins at byte i: a lead byte (0x80 or
// more) with a byte after it takes two bytes, anything else one. The entry
// one past the end is true as well, so starts[cut] tells whether a prefix of
// `cut` bytes ends between characters.
inline std::vector<bool> CharacterStarts(const std::string& text) {
  std::vector<bool> starts(text.size() + 1, false);
  std::size_t i = 0;
  while (i < text.size()) {
    starts[i] = true;
    i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
  }
  starts[text.size()] = true;
  return starts;
}

}  // namespace fuzz
