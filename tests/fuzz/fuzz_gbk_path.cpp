// The settings path rules on arbitrary bytes: blanks trimmed, the INI path
// cut after the last dot, a registry location split at the last backslash.
// Each is compared with a plain reading over the text's characters, so a
// trail byte taken for a blank, dot or backslash, a cut inside a character
// or a read past the end shows up. A change to one of these rules goes into
// its plain reading here, and a new path rule gets one; the number's is in
// fuzz_ini_integer, and what holds of every rule's result, whatever its
// details, is fuzz_settings_text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/gbk_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Character {
  std::size_t at;
  std::size_t length;  // 2 for a lead byte with a byte after it, else 1
};

std::vector<Character> Characters(const std::string& text) {
  const std::vector<bool> starts = fuzz::CharacterStarts(text);
  std::vector<Character> characters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts[i]) characters.push_back({i, starts[i + 1] ? std::size_t{1} : std::size_t{2}});
  }
  return characters;
}

bool IsBlank(const std::string& text, const Character& c) {
  if (c.length == 1) return text[c.at] == ' ';
  return text[c.at] == '\xA1' && text[c.at + 1] == '\xA1';
}

std::string ModelTrim(const std::string& text, const std::vector<Character>& characters) {
  std::size_t first = 0;
  std::size_t last = characters.size();  // one past the last kept character
  while (first < last && IsBlank(text, characters[first])) ++first;
  while (last > first && IsBlank(text, characters[last - 1])) --last;
  if (first == last) return std::string();
  const std::size_t begin = characters[first].at;
  const std::size_t end = characters[last - 1].at + characters[last - 1].length;
  return text.substr(begin, end - begin);
}

// Offset of the last one-byte character equal to ascii, or npos.
std::size_t ModelLast(const std::string& text, const std::vector<Character>& characters, char ascii) {
  std::size_t found = std::string::npos;
  for (const Character& c : characters) {
    if (c.length == 1 && text[c.at] == ascii) found = c.at;
  }
  return found;
}

}  // namespace

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Heap copy of exactly the input, so ASan sees any read past the end.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<Character> characters = Characters(text);

  Check(TrimBlanks(text) == ModelTrim(text, characters));

  const std::size_t dot = ModelLast(text, characters, '.');
  Check(ConfigPathFor(text) == (dot == std::string::npos ? std::string("ini") : text.substr(0, dot + 1) + "ini"));

  const std::size_t slash = ModelLast(text, characters, '\\');
  const SplitPath split = SplitAtLastBackslash(text);
  if (slash == std::string::npos) {
    Check(split.head.empty() && split.tail == text);
  } else {
    Check(split.head == text.substr(0, slash) && split.tail == text.substr(slash + 1));
  }
  return 0;
}
