// The committed icon is exactly what the generator draws, and the constant in
// the program is exactly the committed file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "resources/icon_art.h"
#include "resources/tray_icon_image.h"

namespace {

std::vector<uint8_t> CommittedIcon() {
  std::ifstream in(QF_SOURCE_DIR "/resources/quillfinch.ico", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(IconImage, GeneratorCommittedFileAndConstantAgree) {
  const auto drawn = icon_art::BuildIconFile();
  const auto committed = CommittedIcon();
  ASSERT_EQ(drawn.size(), 67646u);
  EXPECT_TRUE(drawn == committed) << "run make_icon resources/quillfinch.ico";
  ASSERT_EQ(kTrayIconImageSize, drawn.size());
  EXPECT_EQ(std::memcmp(TrayIconImage, drawn.data(), drawn.size()), 0);
}

TEST(IconImage, LayoutIsOneEntryWith32BitBitmapAndMask) {
  const auto b = icon_art::BuildIconFile();
  EXPECT_EQ(b[0] | (b[1] << 8), 0);  // reserved
  EXPECT_EQ(b[2] | (b[3] << 8), 1);  // icon
  EXPECT_EQ(b[4] | (b[5] << 8), 1);  // one image
  EXPECT_EQ(b[6], 128);
  EXPECT_EQ(b[7], 128);
  EXPECT_EQ(b[12] | (b[13] << 8), 32);
  EXPECT_EQ(Le32(b, 14), 67624u);
  EXPECT_EQ(Le32(b, 18), 22u);
  EXPECT_EQ(Le32(b, 22), 40u);   // biSize
  EXPECT_EQ(Le32(b, 26), 128u);  // biWidth
  EXPECT_EQ(Le32(b, 30), 256u);  // biHeight: colour and mask
  EXPECT_EQ(b[36] | (b[37] << 8), 32);
  EXPECT_EQ(Le32(b, 42), 65536u);  // biSizeImage

  // The mask marks exactly the fully transparent pixels, and there is real
  // alpha: opaque, transparent and partly transparent pixels all occur.
  int opaque = 0, clear = 0, partial = 0;
  for (int row = 0; row < 128; ++row) {
    for (int x = 0; x < 128; ++x) {
      const uint8_t alpha = b[62 + (row * 128 + x) * 4 + 3];
      const bool masked = (b[65598 + row * 16 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(masked, alpha == 0) << "row " << row << " x " << x;
      (alpha == 255 ? opaque : alpha == 0 ? clear : partial)++;
    }
  }
  EXPECT_GT(opaque, 1000);
  EXPECT_GT(clear, 1000);
  EXPECT_GT(partial, 100);
}

}  // namespace
