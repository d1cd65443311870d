// The save's check of its copy on arbitrary bytes, as a user's file and the
// copy the profile functions made of it may hold anything: no read past the
// end of either (UTF-16 with an odd last byte, UTF-8 sequences cut short, a
// lead byte at the end), through both readings of a UTF-8 mark, and a copy
// with nothing in it never holds a save. The check's reading of the forms a
// file may take, row by row, is the native test's (test_config_copy.cpp,
// over tests/data/ini-forms).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/config_copy.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A code page of single bytes, each its own character.
std::vector<char16_t> EachByteACharacter(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// A code page of two-byte characters, as GBK has them: a byte of 0x80 or
// more takes the byte after it along, whatever it is.
std::vector<char16_t> PairsAsGbkHasThem(std::string_view bytes) {
  std::vector<char16_t> text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80 || i + 1 == bytes.size()) {
      text.push_back(byte < 0x80 ? byte : u'?');
    } else {
      text.push_back(static_cast<char16_t>(0x8000 | (byte << 7) | (static_cast<unsigned char>(bytes[++i]) & 0x7F)));
    }
  }
  return text;
}

const std::vector<WrittenKey> kWritten = {{"AutoStart", "0"}, {"XTriggerDistance", "104"}, {"YTriggerDistance", "108"}};

}  // namespace

// The first two bytes give the length of the file before; the rest after it is the copy.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split =
      (static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8)) % (rest.size() + 1);
  const std::string before(rest.substr(0, split));
  const std::string copy(rest.substr(split));
  for (const CodePageReading codePage : {EachByteACharacter, PairsAsGbkHasThem}) {
    CopyHoldsTheSave(before, copy, kWritten, codePage);
    CopyHoldsTheSave(copy, before, kWritten, codePage);
    fuzz::Check(!CopyHoldsTheSave(before, std::string(), kWritten, codePage));
  }
  return 0;
}
