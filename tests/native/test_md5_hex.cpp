// The digest's text form: digit order, letter case and the 16-digit short form.
#include <gtest/gtest.h>

#include <string>

#include "app/md5_hex.h"

namespace {

// MD5("abc"); its digits include every letter A to F and both nibble orders.
constexpr Md5Digest kAbc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                            0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

struct FormatCase {
  bool upperCase;
  bool shortForm;
  std::string expected;
};

TEST(Md5Hex, FormatsCaseAndShortForm) {
  const FormatCase cases[] = {
      {false, false, "900150983cd24fb0d6963f7d28e17f72"},
      {true, false, "900150983CD24FB0D6963F7D28E17F72"},
      {false, true, "3cd24fb0d6963f7d"},  // characters 9 to 24 of the full form
      {true, true, "3CD24FB0D6963F7D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMd5Hex(kAbc, c.upperCase, c.shortForm), c.expected)
        << "upper " << c.upperCase << ", short " << c.shortForm;
  }
}

TEST(Md5Hex, DefaultsAreLowerCaseFullLength) { EXPECT_EQ(FormatMd5Hex(kAbc), "900150983cd24fb0d6963f7d28e17f72"); }

TEST(Md5Hex, ExtremeBytesKeepTwoDigitsEach) {
  Md5Digest digest{};
  digest[0] = 0x00;
  digest[1] = 0x0F;
  digest[2] = 0xF0;
  digest[15] = 0xFF;
  EXPECT_EQ(FormatMd5Hex(digest, true), "000FF0000000000000000000000000FF");
}

}  // namespace
