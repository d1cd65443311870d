// Scanning GBK (code page 936) byte strings: a byte of 0x80 or more starts a
// two-byte character whose second byte is never matched as ASCII, since GBK
// trail bytes include '\\' (0x5C) and '.' (0x2E). A lead byte as the very
// last byte counts as a character of its own; nothing reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gbk {

constexpr bool IsLeadByte(unsigned char byte) { return byte >= 0x80; }

// Length in bytes of the character starting at pos (1 or 2, never past the end).
std::size_t CharLength(std::string_view text, std::size_t pos);

// Position of the last ASCII byte `ascii` that is a character of its own;
// npos when there is none.
std::size_t FindLast(std::string_view text, char ascii);

// The longest prefix length of at most maxBytes that does not end inside a
// two-byte character.
std::size_t CutLength(std::string_view text, std::size_t maxBytes);

// ASCII letters folded to lower case; both bytes of two-byte characters untouched.
std::string AsciiLower(std::string_view text);

}  // namespace gbk
