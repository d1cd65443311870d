// GBK byte-string scanning.
#include "platform/gbk.h"

namespace gbk {

std::size_t CharLength(std::string_view text, std::size_t pos) {
  // Zero means no character is left. A loop stepping by it would stand still, so the callers here
  // test the bound first.
  if (pos >= text.size()) return 0;
  const bool lead = IsLeadByte(static_cast<unsigned char>(text[pos]));
  return (lead && pos + 1 < text.size()) ? 2 : 1;
}

std::size_t FindLast(std::string_view text, char ascii) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    // Stepping by whole characters keeps i off trail bytes: in 0x81 0x5C 0x5C, a search for 0x5C
    // finds 2, not 1.
    if (text[i] == ascii && !IsLeadByte(static_cast<unsigned char>(text[i]))) found = i;
  }
  return found;
}

std::size_t CutLength(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + CharLength(text, end);
    // With two two-byte characters and maxBytes 3, next is 2, then 4, so the result is 2.
    if (next > maxBytes) break;
    end = next;
  }
  return end;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i += CharLength(out, i)) {
    const char c = out[i];
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace gbk
