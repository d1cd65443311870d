// The processor time another process has used, for tests that compare what
// two copies of the program cost over the same seconds.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// CPU time (user + system) of the process so far, in milliseconds; -1 when
// it cannot be read. On Windows from GetProcessTimes. Under Wine that call
// answers with the caller's own times whatever process it is asked about, so
// the Linux kernel's accounting of the process is read instead (Z:\proc),
// found by its command line, which Wine makes the Windows one: `exe` must be
// the full path the process was started from.
double CpuTimeMs(DWORD pid, const std::string& exe);

// Whether this runs under Wine.
bool UnderWine();

}  // namespace e2e
