// The settings record: the program's only copy of its settings, reached
// through one process-wide reference. Program start allocates it zero-filled
// (app/), LoadSettings fills it, the settings window changes it on OK, the
// shake detector reads it at every tick. UI thread only.
#pragma once

#include <cstdint>

struct SettingsRecord {
  int32_t AutoStart;         // 1 = start with Windows; any other value = off
  int32_t XTriggerDistance;  // pixels the pointer must exceed horizontally
  int32_t YTriggerDistance;  // pixels the pointer must exceed vertically
  int32_t Sensitivity;       // shake level at which the magnifier shows; 5 after every load
};

// Null until program start has allocated the record.
extern SettingsRecord* Settings;
