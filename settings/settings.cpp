// The one reference to the settings record. Defined with the record's type,
// in the pure core, so that what settings.h declares is there for every
// build; program start (app/lifecycle_win.cpp) allocates the record.
#include "settings/settings.h"

SettingsRecord* Settings = nullptr;
