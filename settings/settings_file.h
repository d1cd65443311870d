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
// Creates or truncates the configuration file and writes the default text;
// true when all of it was written.
bool WriteDefaultConfigFile();
// Fills *Settings from the file, creating it first when missing; syncs
// autostart. Returns what could not be saved.
SaveFailures LoadSettings();
// Writes AutoStart, XTriggerDistance and YTriggerDistance to the file.
// Returns what could not be saved (the registry is not touched).
SaveFailures SaveSettings();
// What to tell when the configuration file was not written.
SaveFailures ConfigFileNotSaved();
