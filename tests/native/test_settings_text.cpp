// The settings' text rules: value texts to numbers, GBK-aware trimming and
// path cutting, the default configuration text, the screen-size defaults.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/config_text.h"
#include "settings/gbk_text.h"

namespace {

struct IntegerCase {
  std::string text;
  int32_t expected;
};

TEST(ParseIniInteger, ConvertsValueTexts) {
  // clang-format off
  const IntegerCase cases[] = {
      {"", 0},
      {"0", 0},
      {"240", 240},
      {"-5", -5},
      {"-7", -7},
      {"abc", 0},
      {"50px", 50},
      {"+50", 50},
      {"0x40", 0},  // no other base: stops at the x
      {"100000", 100000},
      {" \t\n\v\f\r42", 42},  // every white space byte is skipped
      {"- 5", 0},             // the sign must touch the digits
      {"+-5", 0},             // only one sign
      {"--5", 0},
      {"4294967346", 50},     // 2^32 + 50 wraps to 50
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967295", -1},
      {"-4294967346", -50},
      {"12 34", 12},
      // Full-width forms count as their ASCII twins.
      {"\xA3\xB5\xA3\xB0", 50},          // full-width 5 0
      {"\xA3\xAD\xA3\xB7", -7},          // full-width - 7
      {"\xA3\xAB" "8", 8},               // full-width + then ASCII 8
      {"\xA1\xA1\xA1\xA1" "9", 9},       // full-width spaces are white space
      {"\xA3\xB1\xA3\xB2px", 12},
      {"1\xA3\xB2" "3", 123},
      // Any other two-byte character ends the number, even when its trail
      // byte is an ASCII digit.
      {"1\x81\x35" "3", 1},
      {"\x81\x35", 0},
      {"\xA3\xA0" "5", 0},               // 0xA3 0xA0 lies below the folded forms
      {"7\xA3", 7},                      // lone lead byte at the end
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FormatIniInteger, WritesPlainSignedDecimal) {
  EXPECT_EQ(FormatIniInteger(0), "0");
  EXPECT_EQ(FormatIniInteger(240), "240");
  EXPECT_EQ(FormatIniInteger(-7), "-7");
  EXPECT_EQ(FormatIniInteger(INT32_MIN), "-2147483648");
  for (int32_t v : {0, 1, -1, 108, 100000, INT32_MAX, INT32_MIN}) EXPECT_EQ(ParseIniInteger(FormatIniInteger(v)), v);
}

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(GbkText, TrimBlanksKeepsTrailBytes) {
  // clang-format off
  const TextCase cases[] = {
      {"C:\\a.exe", "C:\\a.exe"},
      {"  C:\\a.exe  ", "C:\\a.exe"},
      {"\xA1\xA1" "C:\\a.exe\xA1\xA1 \xA1\xA1", "C:\\a.exe"},
      {"   ", ""},
      {"\xA1\xA1\xA1\xA1", ""},
      {"", ""},
      {"\tx\t", "\tx\t"},  // only spaces are blanks here
      // 0xB0 0xA1 is one character: its trail byte and the 0xA1 after it are no blank.
      {"x\xB0\xA1\xA1", "x\xB0\xA1\xA1"},
      {"x\xB0\xA1\xA1\xA1", "x\xB0\xA1"},
      {"\x81 x", "\x81 x"},  // 0x81 0x20 is one character, not a blank after a byte
      {"x\x81 ", "x\x81 "},
      {"a \xB0\xA1 b", "a \xB0\xA1 b"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.input), c.expected) << '"' << c.input << '"';
}

TEST(GbkText, ConfigPathCutsAfterTheLastRealDot) {
  // clang-format off
  const TextCase cases[] = {
      {"D:\\Apps\\locator.exe", "D:\\Apps\\locator.ini"},
      {"D:\\Tools\\new.dir\\locator", "D:\\Tools\\new.ini"},
      {"D:\\Tools\\locator", "ini"},
      {"", "ini"},
      {"C:\\a.b.EXE", "C:\\a.b.ini"},
      {"C:\\x.", "C:\\x.ini"},
      // Trail byte 0x2E is no dot: the real one before it counts.
      {"C:\\v1.0\\\x81\x2E" "exe", "C:\\v1.ini"},
      {"C:\\\x81\x2E" "exe", "ini"},
      // Trail byte 0x5C is no separator, and no dot either.
      {"C:\\\xB1\x5C\\loc.exe", "C:\\\xB1\x5C\\loc.ini"},
      {"C:\\\xB9\xE2\xB1\xEA.exe", "C:\\\xB9\xE2\xB1\xEA.ini"},  // 光标.exe
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ConfigPathFor(c.input), c.expected) << '"' << c.input << '"';
}

struct SplitCase {
  std::string input;
  std::string head;
  std::string tail;
};

TEST(GbkText, SplitAtTheLastRealBackslash) {
  // clang-format off
  const SplitCase cases[] = {
      {"software\\microsoft\\windows\\CurrentVersion\\Run\\Quillfinch",
       "software\\microsoft\\windows\\CurrentVersion\\Run", "Quillfinch"},
      {"Run\\\x81\x5C" "x", "Run", "\x81\x5C" "x"},  // trail 0x5C stays in the name
      {"\x81\x5C", "", "\x81\x5C"},
      {"name", "", "name"},
      {"a\\", "a", ""},
      {"\\a", "", "a"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const SplitPath split = SplitAtLastBackslash(c.input);
    EXPECT_EQ(split.head, c.head) << c.input;
    EXPECT_EQ(split.tail, c.tail) << c.input;
  }
}

TEST(DefaultTriggerDistance, TruncatesTheScreenFraction) {
  EXPECT_EQ(DefaultTriggerDistance(1920, kXTriggerDivisor), 240);
  EXPECT_EQ(DefaultTriggerDistance(1080, kYTriggerDivisor), 108);
  EXPECT_EQ(DefaultTriggerDistance(1366, kXTriggerDivisor), 170);
  EXPECT_EQ(DefaultTriggerDistance(768, kYTriggerDivisor), 76);
  EXPECT_EQ(DefaultTriggerDistance(7, kXTriggerDivisor), 0);
}

std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

// The build's GBK bytes, decoded independently of the compiler.
std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  std::string in = gbk;
  std::string out(in.size() * 3 + 4, '\0');
  char* inPtr = &in[0];
  char* outPtr = &out[0];
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return "<not GBK>";
  out.resize(out.size() - outLeft);
  return out;
}

TEST(DefaultConfigText, IsTheTwelveLineGbkFile) {
  const std::string_view text = DefaultConfigText();
  EXPECT_EQ(text.size(), 352u);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.find('\0'), std::string_view::npos);
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");

  const std::vector<std::string> lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 12u);
  const char* expected[] = {
      u8";这是配置文件，不存在则自动创建，您可以手动修改，但是需要重启软件才能生效。",
      "",
      "[Setting]",
      "",
      "AutoStart=0",
      u8";AutoStart=1自动启动；0禁用，可能需要管理员权限才能设置自动启动。",
      "",
      "XTriggerDistance=",
      u8";X轴的触发距离，即大于该值才会触发。初始值为默认屏幕宽度的八分之一。",
      "",
      "YTriggerDistance=",
      u8";Y轴的触发距离，即大于该值才会触发。初始值为默认屏幕高度的十分之一。",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
    EXPECT_EQ(GbkToUtf8(lines[i]), expected[i]) << "line " << i + 1;
  }
}

}  // namespace
