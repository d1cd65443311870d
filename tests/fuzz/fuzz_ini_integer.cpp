// The INI value-to-integer conversion on arbitrary bytes, against a second,
// deliberately plain reading of the same rules: fold the whole text first,
// then read it like strtol in base 10 with 32-bit wrap-around. A change to
// how a number is read goes into that reading, Model, here. The path rules
// have their plain readings in fuzz_gbk_path, and what holds of every text
// rule's result, whatever its details, is fuzz_settings_text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/config_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Stands in the folded text for a two-byte character that is no full-width
// ASCII form: it is neither blank, sign nor digit.
constexpr unsigned char kOther = 0x80;

std::string Fold(const std::string& text) {
  std::string folded;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80 || i + 1 == text.size()) {
      folded += static_cast<char>(lead);  // ASCII, or a lead byte with nothing after it
      i += 1;
      continue;
    }
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      folded += static_cast<char>(trail - 0x80);
    } else if (lead == 0xA1 && trail == 0xA1) {
      folded += ' ';
    } else {
      folded += static_cast<char>(kOther);
    }
    i += 2;
  }
  return folded;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int32_t Model(const std::string& text) {
  const std::string s = Fold(text);
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  uint64_t value = 0;  // kept below 2^32 after every digit
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = (value * 10 + static_cast<uint64_t>(s[i] - '0')) % 4294967296ull;
    ++i;
  }
  if (negative) value = (4294967296ull - value) % 4294967296ull;
  const int64_t wide =
      value >= 2147483648ull ? static_cast<int64_t>(value) - 4294967296ll : static_cast<int64_t>(value);
  return static_cast<int32_t>(wide);
}

}  // namespace

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(ParseIniInteger(text) == Model(text));

  // What the program writes, it reads back unchanged.
  if (size >= 4) {
    int32_t value = 0;
    std::memcpy(&value, data, 4);
    Check(ParseIniInteger(FormatIniInteger(value)) == value);
  }
  return 0;
}
