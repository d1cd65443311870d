// Placeholder until the autostart registration is built.
#include "settings/autostart.h"

void SyncAutoStart(bool) {}
