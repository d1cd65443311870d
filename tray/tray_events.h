// The pure half of the tray: the icon's mouse notifications as tray events,
// and the tooltip as it fits the shell's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Tray event code for the mouse message the shell passes in lParam:
// 1 left button up, 2 left double click, 3 right button up or context menu,
// 0 for any other message (no event).
int32_t TrayEventCode(uint32_t mouseMessage);

// The tooltip's 64-byte field keeps at most 63 bytes and a NUL; we copy at
// most 62 so a terminator always stands inside it even for a text cut short
// (docs/kept-on-purpose.md).
constexpr std::size_t kTrayTipMaxBytes = 62;

// The bytes of `text` that go into the tooltip field: at most
// kTrayTipMaxBytes, never ending inside a two-byte GBK character.
std::string TrayTipBytes(std::string_view text);
