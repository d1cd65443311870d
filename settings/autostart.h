// The machine-wide Run registration that starts the program at logon.
#pragma once

#include <cstdint>

// Where the registration lives under HKEY_LOCAL_MACHINE: the Run key and,
// after its last backslash, the value name.
constexpr const char* kRunLocation = "software\\microsoft\\windows\\CurrentVersion\\Run\\Quillfinch";

// What a sync left in the registry.
enum class AutoStartSync : int32_t {
  Agrees,      // the Run value says what the setting says
  Held,        // start-up holds the registry: nothing was touched (HoldAutoStartSync)
  NotWritten,  // the value could not be written (no administrator rights)
  NotRemoved,  // the value is still there
  ExeUnnamed,  // the exe's path cannot name the running file: no value was written with it
};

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
