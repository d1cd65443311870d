// The machine-wide Run registration that starts the program at logon.
#pragma once

#include <string>

// Where the registration lives under HKEY_LOCAL_MACHINE: the Run key and,
// after its last backslash, the value name.
constexpr const char* kRunLocation = "software\\microsoft\\windows\\CurrentVersion\\Run\\Quillfinch";

// The value's data: ExePath in double quotes, no arguments.
std::string RegistrationText();

// Makes HKLM\...\Run\Quillfinch agree with the setting: on writes the quoted
// ExePath when it differs, off removes the value.
void SyncAutoStart(bool on);
