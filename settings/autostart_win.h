// Bringing the machine-wide Run registration into line with the setting.
#pragma once

#include "settings/autostart.h"

// Makes HKLM\...\Run\Quillfinch agree with the setting: on writes the quoted
// ExePath when it differs, off removes the value. Returns whether the
// registry agrees afterwards, and if not, why.
AutoStartSync SyncAutoStart(bool on);

// Start-up runs the sync only once the single-instance guard has let it go
// on: a copy that ends as a second copy must leave the first copy's Run
// value as it found it. Until ReleaseAutoStartSync, SyncAutoStart touches
// nothing and returns Held.
void HoldAutoStartSync();
void ReleaseAutoStartSync();
