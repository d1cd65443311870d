// The single-instance guard: a named event marks a running copy.
#pragma once

#include <cstdint>
#include <string>

// Returns when no other copy runs (the event is then created and kept open
// until the process ends); otherwise tells the user when asked to and ends
// the program with exit code 0. name receives the name actually used; an
// empty message means "not passed" and receives the default when shown.
void EnsureSingleInstance(std::string& name, bool showMessage, std::string& message,
                          int32_t style = 0, bool activateRunningCopy = false);
void EnsureSingleInstance(std::string& name, bool showMessage = false);
