// Tray events from the shell's mouse messages, and the tooltip cut.
#include <gtest/gtest.h>

#include <string>

#include "tray/tray_events.h"

namespace {

TEST(TrayEventCode, MouseMessagesMapToEvents) {
  const struct {
    uint32_t message;
    int32_t code;
  } cases[] = {
      {0x0202, 1},      // left button up
      {0x0203, 2},      // left double click
      {0x0205, 3},      // right button up
      {0x007B, 3},      // context menu (keyboard or newer shells)
      {0x0200, 0},      // mouse move: the shell sends it constantly while hovering
      {0x0201, 0},      // left button down
      {0x0204, 0},      // right button down
      {0x0206, 0},      // right double click
      {0x0207, 0},      // middle button down
      {0x0400, 0},      // NIN_SELECT
      {0x0000, 0},      // no message
      {0x00010205, 0},  // a right button up with high bits set is no right button up
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrayEventCode(c.message), c.code) << std::hex << "message 0x" << c.message;
  }
}

TEST(TrayTipBytes, TheTooltipFitsWhole) {
  const std::string tip = "嘿，我的光标在哪";
  ASSERT_EQ(tip.size(), 16u);  // eight two-byte characters in GBK
  EXPECT_EQ(TrayTipBytes(tip), tip);
}

TEST(TrayTipBytes, LongTextsAreCutAtACharacterBoundaryWithin62Bytes) {
  const std::string chinese = "光";  // two bytes in GBK
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string(62, 'a'), std::string(62, 'a')},
      {std::string(63, 'a'), std::string(62, 'a')},
      {std::string(100, 'a'), std::string(62, 'a')},
      // A character on bytes 61 and 62 still fits.
      {std::string(60, 'a') + chinese + "b", std::string(60, 'a') + chinese},
      // A character on bytes 62 and 63 would be cut in two: it is left out.
      {std::string(61, 'a') + chinese, std::string(61, 'a')},
      {std::string(61, 'a') + chinese + chinese, std::string(61, 'a')},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrayTipBytes(c.text), c.expected) << "length " << c.text.size();
  }

  std::string allChinese;
  for (int i = 0; i < 40; ++i) allChinese += chinese;
  EXPECT_EQ(TrayTipBytes(allChinese).size(), 62u);
  std::string odd = "x" + allChinese;  // characters on even positions: 61 bytes
  EXPECT_EQ(TrayTipBytes(odd), odd.substr(0, 61));
}

}  // namespace
