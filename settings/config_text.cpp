// The configuration file's texts and value rules.
#include "settings/config_text.h"

#include "platform/gbk.h"

namespace {

// The comments are the only help the user gets for editing the file by hand.
constexpr char kDefaultConfigText[] =
    ";这是配置文件，不存在则自动创建，您可以手动修改，但是需要重启软件才能生效。\r\n"
    "\r\n"
    "[Setting]\r\n"
    "\r\n"
    "AutoStart=0\r\n"
    ";AutoStart=1自动启动；0禁用，可能需要管理员权限才能设置自动启动。\r\n"
    "\r\n"
    "XTriggerDistance=\r\n"
    ";X轴的触发距离，即大于该值才会触发。初始值为默认屏幕宽度的八分之一。\r\n"
    "\r\n"
    "YTriggerDistance=\r\n"
    ";Y轴的触发距离，即大于该值才会触发。初始值为默认屏幕高度的十分之一。";

// Stands for a two-byte character that is neither a full-width ASCII form
// nor the full-width space: it ends a number like any other non-digit.
constexpr char kOtherCharacter = '\x80';

// The character at pos as one byte: full-width forms 0xA3 0xA1..0xFE become
// "!".."~", the full-width space becomes a space.
char FoldedChar(std::string_view text, std::size_t pos) {
  if (gbk::CharLength(text, pos) == 1) return text[pos];
  const auto lead = static_cast<unsigned char>(text[pos]);
  const auto trail = static_cast<unsigned char>(text[pos + 1]);
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return static_cast<char>(trail - 0x80);
  if (lead == 0xA1 && trail == 0xA1) return ' ';
  return kOtherCharacter;
}

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Two's-complement reading of a 32-bit pattern, without relying on the
// implementation-defined narrowing conversion.
int32_t AsSigned(uint32_t bits) {
  if (bits <= 0x7FFFFFFFu) return static_cast<int32_t>(bits);
  return static_cast<int32_t>(bits - 0x80000000u) - 0x7FFFFFFF - 1;
}

}  // namespace

std::string_view DefaultConfigText() { return {kDefaultConfigText, sizeof(kDefaultConfigText) - 1}; }

int32_t ParseIniInteger(std::string_view text) {
  std::size_t pos = 0;
  auto current = [&] { return pos < text.size() ? FoldedChar(text, pos) : '\0'; };
  auto advance = [&] { pos += gbk::CharLength(text, pos); };

  while (IsWhiteSpace(current())) advance();
  bool negative = false;
  if (current() == '+' || current() == '-') {
    negative = current() == '-';
    advance();
  }
  uint32_t value = 0;
  for (char c = current(); c >= '0' && c <= '9'; c = current()) {
    value = value * 10u + static_cast<uint32_t>(c - '0');
    advance();
  }
  return AsSigned(negative ? 0u - value : value);
}

std::string FormatIniInteger(int32_t value) { return std::to_string(value); }

int32_t DefaultTriggerDistance(int32_t screenExtent, int32_t divisor) {
  return static_cast<int32_t>(static_cast<double>(screenExtent) / divisor);
}
