// The ICO directory walk on the program's own image and on broken ones: a
// broken file gives no image and never a read outside the buffer (the native
// tests run under AddressSanitizer, and every crafted file sits in a vector
// of exactly its size).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resources/tray_icon_image.h"
#include "tray/ico_walk.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

struct EntrySpec {
  uint8_t width;
  uint8_t colourCount;
  uint16_t bitCount;
};

// An ICO file with one image per entry, each a bare BITMAPINFOHEADER and a
// few bytes after it; biWidth carries the entry's index so a test can tell
// which one was picked.
Bytes MakeIco(const std::vector<EntrySpec>& entries) {
  const size_t imageSize = 48;
  Bytes b(6 + 16 * entries.size() + imageSize * entries.size(), 0);
  Put16(b, 2, 1);
  Put16(b, 4, static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t entry = 6 + 16 * i;
    const size_t image = 6 + 16 * entries.size() + imageSize * i;
    b[entry] = entries[i].width;
    b[entry + 1] = entries[i].width;
    b[entry + 2] = entries[i].colourCount;
    Put16(b, entry + 4, 1);
    Put16(b, entry + 6, entries[i].bitCount);
    Put32(b, entry + 8, imageSize);
    Put32(b, entry + 12, static_cast<uint32_t>(image));
    Put32(b, image, 40);
    Put32(b, image + 4, static_cast<uint32_t>(100 + i));
    Put32(b, image + 8, 2 * entries[i].width);
    Put16(b, image + 12, 1);
    Put16(b, image + 14, entries[i].bitCount);
  }
  return b;
}

int PickedIndex(const Bytes& file, ico::Preference preference) {
  const auto image = ico::FindImage(file.data(), file.size(), preference);
  return image ? image->width - 100 : -1;
}

TEST(IcoWalk, TheProgramImageGivesItsOne128PixelImage) {
  for (auto preference : {ico::Preference::Small16, ico::Preference::Wide32}) {
    const auto image = ico::FindImage(TrayIconImage, kTrayIconImageSize, preference);
    EXPECT_TRUE(image);
    if (!image) continue;
    EXPECT_EQ(image->bytes, TrayIconImage + 22);
    EXPECT_EQ(image->size, 67624u);
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(image->bitCount, 32);
  }
}

TEST(IcoWalk, PicksThePreferredEntryOrElseTheLast) {
  const struct {
    std::vector<EntrySpec> entries;
    int small16;  // index picked by the first walk
    int wide32;   // and by the fall-back walk
  } cases[] = {
      {{{32, 0, 32}, {16, 16, 4}, {16, 16, 8}, {48, 0, 32}}, 1, 0},
      {{{16, 0, 32}, {16, 15, 8}, {48, 0, 32}}, 2, 2},  // 16 wide but too few colours
      {{{48, 0, 32}, {32, 0, 32}, {32, 0, 8}}, 2, 1},
      {{{64, 0, 32}}, 0, 0},
  };
  for (const auto& c : cases) {
    const Bytes file = MakeIco(c.entries);
    EXPECT_EQ(PickedIndex(file, ico::Preference::Small16), c.small16);
    EXPECT_EQ(PickedIndex(file, ico::Preference::Wide32), c.wide32);
  }
}

TEST(IcoWalk, ACursorFileIsAcceptedToo) {
  Bytes file = MakeIco({{32, 0, 32}});
  Put16(file, 2, 2);
  EXPECT_EQ(PickedIndex(file, ico::Preference::Small16), 0);
}

TEST(IcoWalk, BrokenFilesGiveNoImage) {
  const Bytes good = MakeIco({{16, 16, 8}, {32, 0, 32}});
  const size_t firstImage = 6 + 2 * 16;
  const struct {
    const char* what;
    void (*breakIt)(Bytes&);
  } cases[] = {
      {"reserved field set", [](Bytes& b) { Put16(b, 0, 1); }},
      {"type 3", [](Bytes& b) { Put16(b, 2, 3); }},
      {"type 0", [](Bytes& b) { Put16(b, 2, 0); }},
      {"no entries", [](Bytes& b) { Put16(b, 4, 0); }},
      {"more entries than the file holds", [](Bytes& b) { Put16(b, 4, 0xFFFF); }},
      {"image offset past the end", [](Bytes& b) { Put32(b, 6 + 12, static_cast<uint32_t>(b.size())); }},
      {"image offset far past the end", [](Bytes& b) { Put32(b, 6 + 12, 0xFFFFFFF0u); }},
      {"image size past the end", [](Bytes& b) { Put32(b, 6 + 8, static_cast<uint32_t>(b.size())); }},
      {"offset plus size wrapping around", [](Bytes& b) { Put32(b, 6 + 8, 0xFFFFFFFFu); }},
      {"image too short for its header", [](Bytes& b) { Put32(b, 6 + 8, 39); }},
      {"empty image", [](Bytes& b) { Put32(b, 6 + 8, 0); }},
  };
  for (const auto& c : cases) {
    Bytes file = good;
    c.breakIt(file);
    EXPECT_FALSE(ico::FindImage(file.data(), file.size(), ico::Preference::Small16)) << c.what;
  }
  // The intact file is fine, and an image ending exactly at the end of the file too.
  EXPECT_EQ(PickedIndex(good, ico::Preference::Small16), 0);
  Bytes exact(good.begin(), good.begin() + firstImage + 2 * 48);
  EXPECT_EQ(PickedIndex(exact, ico::Preference::Wide32), 1);
}

TEST(IcoWalk, EveryTruncationOfARealFileIsSafe) {
  // Each prefix of the program's image, copied so that the buffer ends where
  // the prefix does: none reads beyond it, and only the whole file gives an image.
  const size_t sizes[] = {0, 1, 5, 6, 21, 22, 23, 61, 62, 1000, kTrayIconImageSize - 1};
  for (size_t size : sizes) {
    const Bytes prefix(TrayIconImage, TrayIconImage + size);
    EXPECT_FALSE(ico::FindImage(prefix.data(), prefix.size(), ico::Preference::Small16)) << size;
  }
  EXPECT_FALSE(ico::FindImage(nullptr, 100, ico::Preference::Small16));
}

}  // namespace
