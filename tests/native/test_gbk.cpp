// GBK scanning never matches a trail byte and never splits a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/gbk.h"

namespace {

// 0x81 0x5C is a two-byte character whose trail byte is '\\'; 0x81 0x2E ends in '.'.
const std::string kTrailBackslash = "\x81\x5C";
const std::string kTrailDot = "\x81\x2E";

struct FindCase {
  std::string text;
  char ascii;
  size_t expected;
};

TEST(Gbk, FindLastSkipsTrailBytes) {
  // clang-format off
  const FindCase cases[] = {
      {"C:\\a\\b.exe", '\\', 4},
      {"C:\\a" + kTrailBackslash, '\\', 2},
      {"a.b" + kTrailDot, '.', 1},
      {kTrailDot + kTrailDot, '.', std::string::npos},
      {"", '.', std::string::npos},
      {"abc\x81", '\x81', std::string::npos},  // a lone lead byte is no ASCII
      {"x.\xA1", '.', 1},                       // truncated character at the end
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(gbk::FindLast(c.text, c.ascii), c.expected) << c.text;
}

TEST(Gbk, CutLengthKeepsWholeCharacters) {
  // clang-format off
  const std::string mixed = "ab\xC4\xE3" "c";  // a b 你 c
  // clang-format on
  EXPECT_EQ(gbk::CutLength(mixed, 10), 5u);
  EXPECT_EQ(gbk::CutLength(mixed, 4), 4u);
  EXPECT_EQ(gbk::CutLength(mixed, 3), 2u);  // would split 你
  EXPECT_EQ(gbk::CutLength(mixed, 0), 0u);
  EXPECT_EQ(gbk::CutLength("ab\xC4", 3), 3u);  // lone lead byte at the end
}

TEST(Gbk, AsciiLowerLeavesTwoByteCharactersAlone) {
  // 0x81 0x41 has trail byte 'A': it must stay as it is.
  // clang-format off
  EXPECT_EQ(gbk::AsciiLower("Quill\x81\x41" "FINCH.EXE"), "quill\x81\x41" "finch.exe");
  // clang-format on
  EXPECT_EQ(gbk::AsciiLower(""), "");
}

}  // namespace
