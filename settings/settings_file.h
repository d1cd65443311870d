// The configuration file beside the executable, and the paths it derives from.
#pragma once

#include <string>

// Full path of the running executable, blanks trimmed (computed at each call).
std::string ExePath();
// ExePath up to and including its last ".", then "ini"; "ini" when there is no dot.
std::string ConfigFilePath();
// True when the configuration file (or a directory of that name) exists.
bool ConfigFileExists();
// Creates or truncates the configuration file and writes the default text.
void WriteDefaultConfigFile();
// Fills *Settings from the file, creating it first when missing; syncs autostart.
void LoadSettings();
// Writes AutoStart, XTriggerDistance and YTriggerDistance to the file.
void SaveSettings();
