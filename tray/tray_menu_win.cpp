// Placeholder until the tray menu is built.
#include "tray/tray_menu.h"

void OnTrayEvent(int32_t) {}
void ShowTrayMenu() {}
bool OnTrayCommand(UINT) { return false; }
