// Placeholder until the tray is built.
#include "tray/tray_events.h"

int32_t TrayEventCode(uint32_t) { return 0; }
