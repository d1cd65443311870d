// The settings' text rules on arbitrary bytes (an INI value, a module path):
// no read past the end, results that stay within the input and on character
// boundaries, and numbers that survive being written and read back. These
// hold whatever the rules' details: a new text rule of the settings gets
// such properties here, and its exact reading, a plain model compared
// result for result, in fuzz_gbk_path (a path rule) or fuzz_ini_integer (a
// number).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/config_text.h"
#include "settings/gbk_text.h"

namespace {

std::string CharacterStarts(const std::string& text) {
  std::string starts(text.size() + 1, '\0');
  std::size_t i = 0;
  while (i < text.size()) {
    starts[i] = 1;
    i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
  }
  starts[i] = 1;
  return starts;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsBlankAt(const std::string& text, std::size_t pos) {
  return text.compare(pos, 1, " ") == 0 || text.compare(pos, 2, "\xA1\xA1") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string starts = CharacterStarts(text);

  ParseIniInteger(text);
  if (size >= 4) {
    int32_t value = 0;
    std::memcpy(&value, data, sizeof(value));
    Check(ParseIniInteger(FormatIniInteger(value)) == value);
  }

  // Trimming takes whole blank characters off both ends and nothing else.
  const std::string trimmed = TrimBlanks(text);
  std::size_t begin = 0;
  while (begin < size && starts[begin] && IsBlankAt(text, begin)) begin += text[begin] == ' ' ? 1 : 2;
  Check(text.compare(begin, trimmed.size(), trimmed) == 0);
  std::size_t end = begin + trimmed.size();
  Check(starts[end]);
  if (!trimmed.empty()) {
    std::size_t last = end - 1;
    while (!starts[last]) --last;
    Check(!IsBlankAt(text, begin) && !(IsBlankAt(text, last) && last + (text[last] == ' ' ? 1 : 2) == end));
  }
  while (end < size) {
    Check(starts[end] && IsBlankAt(text, end) && end + (text[end] == ' ' ? 1 : 2) <= size);
    end += text[end] == ' ' ? 1 : 2;
  }

  const std::string config = ConfigPathFor(text);
  Check(config.size() >= 3 && config.compare(config.size() - 3, 3, "ini") == 0);
  if (config != "ini") {
    const std::size_t dot = config.size() - 4;
    Check(text.compare(0, dot + 1, config, 0, dot + 1) == 0 && text[dot] == '.' && starts[dot]);
  }

  const SplitPath split = SplitAtLastBackslash(text);
  if (split.head.size() + split.tail.size() == text.size()) {
    Check(split.head.empty() && split.tail == text);
  } else {
    Check(split.head + "\\" + split.tail == text && starts[split.head.size()]);
  }
  return 0;
}
