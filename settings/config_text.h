// The configuration file's texts: the commented default content, the
// section and key names, and the rules that turn a value text into a number
// and a screen size into a default trigger distance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kSettingSection = "Setting";
constexpr const char* kAutoStartKey = "AutoStart";
constexpr const char* kXTriggerDistanceKey = "XTriggerDistance";
constexpr const char* kYTriggerDistanceKey = "YTriggerDistance";

// Written whole when the file is missing: 12 lines, CR LF between them and
// none after the last; 352 bytes of GBK.
std::string_view DefaultConfigText();

// A value text as a signed 32-bit number: full-width forms folded to ASCII,
// leading white space skipped, one optional sign, decimal digits up to the
// first other character, wrapping modulo 2^32. No digits give 0.
int32_t ParseIniInteger(std::string_view text);

// The value text written for a field ("%d").
std::string FormatIniInteger(int32_t value);

// The default trigger distance along a screen extent: extent / divisor,
// truncated toward zero (8 for the width, 10 for the height).
int32_t DefaultTriggerDistance(int32_t screenExtent, int32_t divisor);
constexpr int32_t kXTriggerDivisor = 8;
constexpr int32_t kYTriggerDivisor = 10;

// The shake level at which the magnifier shows, after every load.
constexpr int32_t kDefaultSensitivity = 5;
