// Hex formatting of an MD5 digest.
#include "app/md5_hex.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Counted in hex characters from 0, not in bytes: the short form is the text of digest bytes 4 to
// 11.
constexpr std::size_t kShortFormStart = 8;
constexpr std::size_t kShortFormLength = 16;

char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string FormatMd5Hex(const Md5Digest& digest, bool upperCase, bool shortForm) {
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) {
    // Byte 0x3F gives index 3, then index 15, so the text gains "3F".
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  if (!upperCase) {
    for (char& c : hex) c = AsciiLowerChar(c);
  }
  return shortForm ? hex.substr(kShortFormStart, kShortFormLength) : hex;
}
