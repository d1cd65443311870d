// The tooltip cut on arbitrary bytes: a prefix of the text, at most 62
// bytes, never ending inside a two-byte character, and no shorter than it
// has to be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tray/tray_events.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string tip = TrayTipBytes(text);

  std::size_t expected = size < kTrayTipMaxBytes ? size : kTrayTipMaxBytes;
  if (!fuzz::CharacterStarts(text)[expected]) --expected;  // the last character would not fit whole
  Check(tip == text.substr(0, expected));
  return 0;
}
