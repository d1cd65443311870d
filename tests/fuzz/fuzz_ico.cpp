// The ICO directory walk on arbitrary bytes: never reads past the end, and an
// image it returns lies wholly inside the input with room for its header.
// What holds whichever image the walk picks: a new such property of its
// result goes here. Which image it picks, and what it checks before it
// trusts a field, is fuzz_ico_walk's model; a change to those rules goes
// there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tray/ico_walk.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::vector<uint8_t> file(data, data + size);
  for (auto preference : {ico::Preference::Small16, ico::Preference::Wide32}) {
    const auto image = ico::FindImage(file.data(), file.size(), preference);
    if (!image) continue;
    const uint8_t* begin = file.data();
    const uint8_t* end = begin + file.size();
    Check(image->bytes >= begin && image->bytes <= end);
    Check(image->size >= ico::kBitmapInfoHeaderSize);
    Check(image->size <= static_cast<std::size_t>(end - image->bytes));
    int32_t width = 0;
    std::memcpy(&width, image->bytes + 4, 4);
    Check(width == image->width);
  }
  return 0;
}
