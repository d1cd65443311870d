// GBK text rules of the settings paths, built on the scanning in platform/gbk.
#include "settings/gbk_text.h"

#include "platform/gbk.h"

namespace {

// Length of the blank character at pos (1 or 2), or 0 when it is no blank.
std::size_t BlankLength(std::string_view text, std::size_t pos) {
  const std::size_t length = gbk::CharLength(text, pos);
  if (length == 1 && text[pos] == ' ') return 1;
  if (length == 2 && text[pos] == '\xA1' && text[pos + 1] == '\xA1') return 2;
  return 0;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  // Forward scan only: walking back from the end could pair a trail byte
  // with the byte after it.
  std::size_t begin = 0;
  while (std::size_t blank = BlankLength(text, begin)) begin += blank;
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t length = gbk::CharLength(text, pos);
    if (BlankLength(text, pos) == 0) end = pos + length;
    pos += length;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string ConfigPathFor(std::string_view exePath) {
  const std::size_t dot = gbk::FindLast(exePath, '.');
  if (dot == std::string_view::npos) return "ini";
  return std::string(exePath.substr(0, dot + 1)) + "ini";
}

SplitPath SplitAtLastBackslash(std::string_view text) {
  const std::size_t slash = gbk::FindLast(text, '\\');
  if (slash == std::string_view::npos) return {std::string(), std::string(text)};
  return {std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}
