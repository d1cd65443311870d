// Translation of the icon's mouse notifications into tray events.
#pragma once

#include <cstdint>

// Tray event code for the mouse message the shell passes in lParam:
// 1 left button up, 2 left double click, 3 right button up or context menu,
// 0 for any other message (no event).
int32_t TrayEventCode(uint32_t mouseMessage);
