// The configuration file beside the executable, and the paths it derives from.
#pragma once

#include <string>

#include "settings/exe_location.h"
#include "settings/save_failures.h"

// The running executable's path in the code page, blanks trimmed, and
// whether it names the running file; its short form when the long one
// cannot be spelled or is too long (computed at each call).
ExeLocation LocateExe();
// LocateExe's path.
std::string ExePath();
// ExePath up to and including its last ".", then "ini"; "ini" when there is no dot.
std::string ConfigFilePath();
// True when the configuration file (or a directory of that name) exists.
bool ConfigFileExists();
// Fills *Settings from the file, creating it first when missing; syncs
// autostart. Returns what could not be saved.
SaveFailures LoadSettings();
// The same as for a missing file, whether or not one is there (restoring
// the defaults): the values of the default text, autostart synced, and the
// file replaced by the default text with those values.
SaveFailures LoadDefaultSettings();
// Writes AutoStart, XTriggerDistance and YTriggerDistance to the file.
// Returns what could not be saved (the registry is not touched). Every
// write of the file replaces it whole or leaves it byte for byte as it was.
SaveFailures SaveSettings();
