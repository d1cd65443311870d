// GBK scanning on arbitrary bytes: never reads past the end, never matches a
// trail byte, never cuts inside a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gbk.h"

namespace {

// Start offsets of the characters of text, walked the plain way.
std::string CharacterStarts(const std::string& text) {
  std::string starts(text.size(), '\0');
  for (std::size_t i = 0; i < text.size();) {
    starts[i] = 1;
    i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
  }
  return starts;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string starts = CharacterStarts(text);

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
    Check(cut == text.size() || starts[cut]);
  }
  const std::string lower = gbk::AsciiLower(text);
  Check(lower.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts[i] || static_cast<unsigned char>(text[i]) >= 0x80) Check(lower[i] == text[i]);
  }
  return 0;
}
