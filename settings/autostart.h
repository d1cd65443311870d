// The machine-wide Run registration that starts the program at logon: where
// it lives and what a sync can leave. The sync itself is autostart_win.h.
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
