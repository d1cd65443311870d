// The machine-wide Run registration that starts the program at logon.
#pragma once

// Makes HKLM\...\Run\Quillfinch agree with the setting: on writes the quoted
// ExePath when it differs, off removes the value.
void SyncAutoStart(bool on);
