// Tray events and the tooltip cut.
#include "tray/tray_events.h"

#include "platform/gbk.h"

namespace {

// The shell's mouse messages for the icon (the Win32 values, spelled out so
// this file needs no windows.h).
constexpr uint32_t kLeftButtonUp = 0x0202;
constexpr uint32_t kLeftButtonDoubleClick = 0x0203;
constexpr uint32_t kRightButtonUp = 0x0205;
constexpr uint32_t kContextMenu = 0x007B;

}  // namespace

int32_t TrayEventCode(uint32_t mouseMessage) {
  switch (mouseMessage) {
    case kLeftButtonUp:
      return 1;
    case kLeftButtonDoubleClick:
      return 2;
    case kRightButtonUp:
    case kContextMenu:
      return 3;
    default:
      return 0;
  }
}

std::string TrayTipBytes(std::string_view text) {
  // A tooltip cut in the middle of a character would end in a stray lead byte.
  return std::string(text.substr(0, gbk::CutLength(text, kTrayTipMaxBytes)));
}
