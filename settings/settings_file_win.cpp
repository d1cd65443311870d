// Placeholder until the settings file is built: no file is read or written.
#include "settings/settings_file.h"

std::string ExePath() { return std::string(); }
std::string ConfigFilePath() { return "ini"; }
bool ConfigFileExists() { return true; }
void LoadSettings() {}
void SaveSettings() {}
