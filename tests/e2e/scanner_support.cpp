// The driver's side of the scanner: its process and the two events between them.
#include "tests/e2e/scanner_support.h"

#include "tests/e2e/driver.h"

namespace e2e {

namespace {

// Names of this driver's own, so that benches side by side never share one.
std::string EventName(const char* what) {
  static int made = 0;
  // The process id keeps two drivers apart and the counter keeps two calls in one driver apart:
  // process 1234 first gets qf-scanner-ready-1234-1, then qf-scanner-stop-1234-2.
  return "qf-scanner-" + std::string(what) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
}

}  // namespace

FolderScanner::FolderScanner(const std::string& folder) {
  const std::string ready = EventName("ready");
  const std::string stop = EventName("stop");
  m_ready = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
  m_stop = CreateEventA(nullptr, TRUE, FALSE, stop.c_str());
  // m_process is still null here, so Stop gives -1, and the destructor closes whichever of the two
  // events was made.
  if (!m_ready || !m_stop) return;
  const std::string exe = DriverFolder() + "\\qf_scanner.exe";
  // The quotes keep a path with spaces as one argument; the event names hold no spaces and go
  // bare.
  std::string commandLine = "\"" + exe + "\" \"" + folder + "\" " + ready + " " + stop;
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  CloseHandle(pi.hThread);
  m_process = pi.hProcess;
  // Waiting on the process too means that a scanner which dies early ends the wait at once. Only
  // the ready event, at index 0, counts as watching.
  const HANDLE waits[] = {m_ready, m_process};
  m_watching = WaitForMultipleObjects(2, waits, FALSE, kDefaultTimeoutMs) == WAIT_OBJECT_0;
}

FolderScanner::~FolderScanner() {
  Stop();
  if (m_ready) CloseHandle(m_ready);
  if (m_stop) CloseHandle(m_stop);
}

int FolderScanner::Stop() {
  // A second call, such as the destructor's after a test's own, finds no process and gives -1.
  if (!m_process) return -1;
  SetEvent(m_stop);
  DWORD code = STILL_ACTIVE;
  const bool ended = WaitForSingleObject(m_process, kDefaultTimeoutMs) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(m_process, &code) != FALSE;
  if (!ended) TerminateProcess(m_process, 1);
  CloseHandle(m_process);
  m_process = nullptr;
  m_watching = false;
  // The scanner's exit code is its count of files; a scanner that had to be terminated has none to
  // give.
  return ended ? static_cast<int>(code) : -1;
}

}  // namespace e2e
