// The processor time another process has used, for tests that compare what
// two copies of the program cost over the same seconds, and the plumbing
// under Wine that the benchmark shares.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace e2e {

// Whether this runs under Wine.
bool UnderWine();

// CPU time (user + system) of the process so far, in milliseconds; -1 when
// it cannot be read. On Windows from GetProcessTimes. Under Wine that call
// answers with the caller's own times whatever process it is asked about, so
// the Linux kernel's accounting of the process is read instead (Z:\proc),
// found by its command line, which Wine makes the Windows one: `exe` must be
// the path the process was started from.
double CpuTimeMs(DWORD pid, const std::string& exe);

// Under Wine, the Linux processes as folders Z:\proc\<pid>:
// the first whose folder passes the test; empty when none does.
std::string FindLinuxProcess(const std::function<bool(const std::string& folder)>& test);
// the one whose command line starts with `exe`, given as a full path or as
// its last parts (a file name, say); empty when there is none.
std::string LinuxProcessFolder(const std::string& exe);
// utime + stime of the process, ended threads included, in milliseconds
// (the kernel counts them in 10 ms ticks); -1 when it cannot be read.
double LinuxProcessCpuMs(const std::string& folder);

}  // namespace e2e
