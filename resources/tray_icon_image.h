// The program icon as an ICO file held in the program (generated from
// resources/quillfinch.ico at build time). The same bytes are the exe's icon
// resource; the tray icon and the settings window's icon are made from them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kTrayIconImageSize = 67646;
extern const uint8_t TrayIconImage[kTrayIconImageSize];
