// GBK scanning on arbitrary bytes: never reads past the end, never matches a
// trail byte, never cuts inside a character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<bool> starts = fuzz::CharacterStarts(text);

  for (char ascii : {'.', '\\', ' '}) {
    const std::size_t at = gbk::FindLast(text, ascii);
    if (at != std::string::npos) {
      Check(at < text.size() && text[at] == ascii && starts[at]);
      for (std::size_t i = at + 1; i < text.size(); ++i) Check(!(text[i] == ascii && starts[i]));
    } else {
      for (std::size_t i = 0; i < text.size(); ++i) Check(!(text[i] == ascii && starts[i]));
    }
  }
  for (std::size_t max : {std::size_t{0}, std::size_t{1}, std::size_t{62}, size / 2, size}) {
    const std::size_t cut = gbk::CutLength(text, max);
    Check(cut <= max && cut <= text.size());
    Check(starts[cut]);
  }
  const std::string lower = gbk::AsciiLower(text);
  Check(lower.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts[i] || static_cast<unsigned char>(text[i]) >= 0x80) Check(lower[i] == text[i]);
  }
  return 0;
}
