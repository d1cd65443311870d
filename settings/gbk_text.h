// Text rules for the paths the settings derive from: blanks trimmed, the
// configuration file named after the executable, a registry location split
// into key and value. GBK byte strings throughout: a trail byte is never
// taken for a blank, a dot or a backslash.
#pragma once

#include <string>
#include <string_view>

// The text without ASCII spaces and full-width spaces (0xA1 0xA1) at either end.
std::string TrimBlanks(std::string_view text);

// The executable's path cut after its last "." and followed by "ini"; the
// bare "ini" when the path has no dot at all (directories included).
std::string ConfigPathFor(std::string_view exePath);

struct SplitPath {
  std::string head;  // everything before the last backslash
  std::string tail;  // everything after it
};

// Splits at the last backslash; with none, head is empty and tail is the text.
SplitPath SplitAtLastBackslash(std::string_view text);
