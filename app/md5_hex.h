// Text form of an MD5 digest: two hexadecimal digits per byte, high four
// bits first, as the single-instance guard uses it for its default name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using Md5Digest = std::array<uint8_t, 16>;

// 32 hexadecimal digits, lower case unless upperCase; in short form only the
// digits 9 to 24 (counted from 1), the common 16-digit form.
std::string FormatMd5Hex(const Md5Digest& digest, bool upperCase = false, bool shortForm = false);
