// One program under measurement: a copy of an exe in a folder of its own,
// started and ended by the bench driver, with its CPU time and working set
// read from outside the process.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

// A monotonic clock in milliseconds (the performance counter).
double NowMs();
// Sleeps in short steps until the clock reaches the given time.
void SleepUntil(double whenMs);

// "wine-8.0" and the like under Wine, empty on Windows.
std::string WineVersion();

struct MemoryFigures {
  double peakKiB = -1;     // peak working set; negative when unknown
  double currentKiB = -1;  // working set now
  double privateKiB = -1;  // of it, the process's own memory (heaps, stacks), not mapped files
};

// CPU time (user plus kernel) of a process, read twice to get what it used
// in between.
struct CpuReading {
  double wholeMs = -1;      // the whole process, ended threads included
  double liveMs = -1;       // its threads alive now, finer grained
  std::string liveThreads;  // which threads those are
};
// Negative when it cannot be read.
double CpuBetween(const CpuReading& before, const CpuReading& after);

// Under Wine: the kernel's accounting of a Linux process, by its folder
// Z:\proc\<pid>.
CpuReading ReadLinuxCpu(const std::string& procFolder);
// Under Wine: the read and write system calls that a Linux process, by its
// folder Z:\proc\<pid>, has made so far, all its threads together (syscr +
// syscw of its io file); negative when it cannot be read.
double ReadLinuxCalls(const std::string& procFolder);
// Under Wine: the folder of the Linux process whose command line names this
// exe (its only copy); empty when there is none. (Z:\proc\self names the
// wineserver, which opens the file.)
std::string LinuxProcFolderOf(const std::string& exe);
// Under Wine: the folder of this driver's own Linux process; empty when it
// cannot be found.
std::string DriverProcFolder();
// Under Wine: the folder of the wineserver of this prefix, which does much
// of the work of every Wine process; empty when it cannot be found.
std::string WineServerProcFolder();

// Under Wine: the time all the machine's CPUs have spent so far, from the
// kernel's /proc/stat, in clock ticks; every field negative on Windows.
struct MachineCpu {
  double busy = -1;    // running anything
  double stolen = -1;  // taken by the host of a virtual machine
  double all = -1;     // busy, stolen and idle
};
MachineCpu ReadMachineCpu();
// The machine's load between two readings, for the header of the table;
// empty when it was not read.
std::string MachineLoad(const MachineCpu& before, const MachineCpu& after);

class Target {
 public:
  // Copies sourceExe into <work>\<folderName>\ under its own file name.
  Target(const std::string& sourceExe, const std::string& work, const std::string& folderName);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  const std::string& ExePath() const { return m_exe; }
  // A file beside the exe (the program's INI).
  void WriteBeside(const std::string& fileName, const std::string& bytes) const;

  bool Start();
  bool Running() const;
  DWORD Pid() const { return m_pid; }

  CpuReading ReadCpu();
  // Its read and write system calls so far (ReadLinuxCalls); negative on
  // Windows.
  double ReadCalls();
  MemoryFigures Memory();

  // The first top-level window of the process with this class.
  HWND WindowOfClass(const char* className) const;
  // Sends WM_CLOSE to that window and waits for the end of the process;
  // ends it by force when it does not go. True when it went by itself.
  bool Close(const char* className, DWORD timeoutMs = 10000);

 private:
  // Under Wine the process-times call answers with the caller's own times,
  // so the kernel's accounting of the Wine process is read instead.
  bool FindLinuxProcess();

  std::string m_exe;
  HANDLE m_process = nullptr;
  DWORD m_pid = 0;
  std::string m_procFolder;  // Z:\proc\<pid> of the Wine process, once found
};

}  // namespace bench
