// Programs under measurement, and the clock of the bench.
#include "bench/bench_target.h"

#include <psapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/process_cpu.h"

namespace bench {

namespace {

// A FILETIME counts steps of 100 ns in two 32-bit halves. They are joined into one 64-bit number
// first, and 10,000 steps make a millisecond: 25,000,000 steps give 2500 ms.
double FileTimeMs(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  return static_cast<double>(v.QuadPart) / 10000.0;
}

// The number after "Key:" in a file of /proc/<pid> ("VmRSS:   1234 kB" of
// status, "syscr: 5678" of io).
double ProcField(const std::string& text, const char* key) {
  // The first match counts, and strtod skips the blanks after the key and stops at the unit, so
  // "VmRSS:   1234 kB" gives 1234. A text without the key, an empty one included, gives -1, which
  // callers take as unknown.
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + std::strlen(key), nullptr);
}

}  // namespace

double NowMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void SleepUntil(double whenMs) {
  for (;;) {
    const double left = whenMs - NowMs();
    if (left <= 0) return;
    // Sleep may wake late, so it is asked for 2 ms less than what is left: with 10.5 ms to go it
    // sleeps 8. Within the last 3 ms Sleep(0) only yields, and the loop polls the clock up to the
    // moment itself.
    Sleep(left > 3 ? static_cast<DWORD>(left - 2) : 0);
  }
}

std::string WineVersion() {
  using GetVersionFn = const char*(__cdecl*)();
  // Wine's ntdll exports wine_get_version and that of Windows does not, so an empty result doubles
  // as this file's test for running on Windows.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto get = ntdll ? reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                   : nullptr;
  return get ? std::string("wine-") + get() : std::string();
}

double CpuBetween(const CpuReading& before, const CpuReading& after) {
  // The fine figure holds only while no thread has ended or begun between
  // the readings; otherwise the whole-process one, in 10 ms steps.
  if (before.liveMs >= 0 && after.liveMs >= 0 && before.liveThreads == after.liveThreads) {
    // Equal lists mean that both sums cover the same threads. Had a thread ended in between, its
    // time would be missing from the later sum and the difference would come out too small, even
    // negative.
    return after.liveMs - before.liveMs;
  }
  if (before.wholeMs < 0 || after.wholeMs < 0) return -1;
  return after.wholeMs - before.wholeMs;
}

CpuReading ReadLinuxCpu(const std::string& procFolder) {
  CpuReading reading;
  // The whole process, threads that have ended included, in 10 ms steps.
  reading.wholeMs = e2e::LinuxProcessCpuMs(procFolder);
  // With the process unreadable both times stay negative, and CpuBetween then answers -1.
  if (reading.wholeMs < 0) return reading;

  // The first field of each thread's schedstat: its time on a CPU in ns.
  double liveNs = 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((procFolder + "\\task\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return reading;
  do {
    if (!std::isdigit(static_cast<unsigned char>(found.cFileName[0]))) continue;
    const std::string schedstat = e2e::ReadFileBytes(procFolder + "\\task\\" + found.cFileName + "\\schedstat");
    // A thread can end between the listing and this read. It is then left out of the sum and of
    // liveThreads alike, so the two stay consistent with each other.
    if (schedstat.empty()) continue;
    liveNs += std::strtod(schedstat.c_str(), nullptr);
    // The blank keeps the ids apart: without it threads 1 and 23 would read the same as 12 and 3.
    reading.liveThreads += std::string(found.cFileName) + " ";
  } while (FindNextFileA(find, &found));
  FindClose(find);
  reading.liveMs = liveNs / 1e6;
  return reading;
}

double ReadLinuxCalls(const std::string& procFolder) {
  const std::string io = e2e::ReadFileBytes(procFolder + "\\io");
  const double reads = ProcField(io, "syscr:");
  const double writes = ProcField(io, "syscw:");
  // One missing count makes the whole sum unknown, so that a -1 is never added to a real count.
  return reads < 0 || writes < 0 ? -1 : reads + writes;
}

std::string WineServerProcFolder() {
  char prefix[MAX_PATH * 2] = {};
  if (WineVersion().empty() || !GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix))) return std::string();
  // Entries of environ end in a NUL. Including it in the search keeps a prefix /a/wine from
  // matching a server that runs for /a/wine2.
  const std::string wanted = std::string("WINEPREFIX=") + prefix + '\0';
  return e2e::FindLinuxProcess([&](const std::string& folder) {
    return e2e::ReadFileBytes(folder + "\\cmdline").find("wineserver") != std::string::npos &&
           e2e::ReadFileBytes(folder + "\\environ").find(wanted) != std::string::npos;
  });
}

MachineCpu ReadMachineCpu() {
  MachineCpu cpu;
  if (WineVersion().empty()) return cpu;
  // "cpu  user nice system idle iowait irq softirq steal ...", all CPUs.
  const std::string stat = e2e::ReadFileBytes("Z:\\proc\\stat");
  // The blank after "cpu" picks the line that sums all CPUs; the lines of single CPUs begin with
  // "cpu0", "cpu1" and so on.
  if (stat.compare(0, 4, "cpu ") != 0) return cpu;
  const char* p = stat.c_str() + 4;
  double fields[8] = {};
  // strtod moves p past each number it reads, so the eight fields are filled in the order of the
  // line.
  for (double& field : fields) field = std::strtod(p, const_cast<char**>(&p));
  // Waiting for I/O counts as idle, since the CPU runs nothing meanwhile.
  const double idle = fields[3] + fields[4];
  cpu.stolen = fields[7];
  cpu.busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6];
  cpu.all = cpu.busy + cpu.stolen + idle;
  return cpu;
}

std::string MachineLoad(const MachineCpu& before, const MachineCpu& after) {
  const double all = after.all - before.all;
  // Readings that failed, or that lie less than a tick apart, give no text, which also keeps the
  // division below from a zero. With 1000 ticks in all, 250 busy and 50 stolen, the text says 25 %
  // and 5 %.
  if (before.all < 0 || after.all < 0 || all <= 0) return std::string();
  char text[160];
  std::snprintf(text, sizeof(text), "%.0f %% busy and %.0f %% taken by the host (steal)",
                100.0 * (after.busy - before.busy) / all, 100.0 * (after.stolen - before.stolen) / all);
  return text;
}

Target::Target(const std::string& sourceExe, const std::string& work, const std::string& folderName) {
  // CreateDirectoryA makes one level at a time, so the work folder must come before the one inside
  // it. A folder left by an earlier run is used again, and FALSE below lets the copy replace an
  // old exe.
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string folder = work + "\\" + folderName;
  CreateDirectoryA(folder.c_str(), nullptr);
  const size_t slash = sourceExe.find_last_of("\\/");
  m_exe = folder + "\\" + (slash == std::string::npos ? sourceExe : sourceExe.substr(slash + 1));
  CopyFileA(sourceExe.c_str(), m_exe.c_str(), FALSE);
}

// A program still running is ended with its object. The handle is closed last, because both the
// check and the wait need it.
Target::~Target() {
  if (Running()) {
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, 10000);
  }
  if (m_process) CloseHandle(m_process);
}

void Target::WriteBeside(const std::string& fileName, const std::string& bytes) const {
  e2e::WriteFileBytes(m_exe.substr(0, m_exe.find_last_of('\\') + 1) + fileName, bytes);
}

// Can be called again for another start: the old handle is closed, though a process still running
// is not ended by that. The cached /proc folder is dropped too, as it belongs to the old process
// id.
bool Target::Start() {
  if (m_process) CloseHandle(m_process);
  m_process = nullptr;
  m_procFolder.clear();
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // The quotes keep a path with blanks together as the program's first argument. The buffer must
  // be writable, which is why a std::string is passed by its first character.
  std::string commandLine = "\"" + m_exe + "\"";
  const std::string folder = m_exe.substr(0, m_exe.find_last_of('\\'));
  if (!CreateProcessA(m_exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  m_process = pi.hProcess;
  m_pid = pi.dwProcessId;
  return true;
}

// A wait of zero length only asks: the process handle is signalled once the process has ended, so
// a time-out means it still runs.
bool Target::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

std::string LinuxProcFolderOf(const std::string& exe) { return e2e::LinuxProcessFolder(exe); }

std::string DriverProcFolder() {
  if (WineVersion().empty()) return std::string();
  // Started from a shell, the driver's command line may name it by a
  // relative path; its file name is its own in the bench's desktop.
  char self[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
  const std::string path = self;
  return LinuxProcFolderOf(path.substr(path.find_last_of('\\') + 1));
}

bool Target::FindLinuxProcess() {
  // The exe's path is in a folder of its own, so it names exactly one process.
  if (m_procFolder.empty()) m_procFolder = LinuxProcFolderOf(m_exe);
  return !m_procFolder.empty();
}

CpuReading Target::ReadCpu() {
  if (!m_process) return CpuReading();
  if (WineVersion().empty()) {
    CpuReading reading;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(m_process, &created, &exited, &kernel, &user)) {
      reading.wholeMs = FileTimeMs(kernel) + FileTimeMs(user);
    }
    // Only wholeMs is filled here, so CpuBetween takes its whole-process branch for such readings.
    return reading;
  }
  return FindLinuxProcess() ? ReadLinuxCpu(m_procFolder) : CpuReading();
}

double Target::ReadCalls() {
  return m_process && !WineVersion().empty() && FindLinuxProcess() ? ReadLinuxCalls(m_procFolder) : -1;
}

MemoryFigures Target::Memory() {
  MemoryFigures figures;
  if (!m_process) return figures;
  // Under Wine the figures come from the kernel's status file; when the process's folder is not
  // found, the platform call below is asked instead.
  if (!WineVersion().empty() && FindLinuxProcess()) {
    const std::string status = e2e::ReadFileBytes(m_procFolder + "\\status");
    figures.peakKiB = ProcField(status, "VmHWM:");
    figures.currentKiB = ProcField(status, "VmRSS:");
    figures.privateKiB = ProcField(status, "RssAnon:");
    return figures;
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  // The size in cb tells the call that the longer structure, the one with PrivateUsage, is to be
  // filled.
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(m_process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
    figures.peakKiB = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
    figures.currentKiB = static_cast<double>(counters.WorkingSetSize) / 1024.0;
    figures.privateKiB = static_cast<double>(counters.PrivateUsage) / 1024.0;
  }
  return figures;
}

HWND Target::WindowOfClass(const char* className) const {
  if (!m_process) return nullptr;
  const std::vector<HWND> windows = e2e::TopLevelWindowsOf(m_pid, className);
  return windows.empty() ? nullptr : windows.front();
}

bool Target::Close(const char* className, DWORD timeoutMs) {
  if (!Running()) return true;
  HWND window = WindowOfClass(className);
  // Posting returns at once, so a window that does not answer cannot hold up the driver; the wait
  // below sets the limit. Without a window there is nothing to ask, and the process is ended by
  // force straight away.
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (window && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0) return true;
  TerminateProcess(m_process, 1);
  WaitForSingleObject(m_process, 10000);
  return false;
}

}  // namespace bench
