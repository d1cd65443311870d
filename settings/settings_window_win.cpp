// Placeholder until the settings window is built.
#include "settings/settings_window.h"

HWND SettingsWindow = nullptr;

void OpenSettingsWindow() {}
