// Another program that looks at each file just made or changed in a folder
// for 5 ms, as a virus scanner or a sync client does: qf_scanner.exe, which
// the build puts beside the driver (tests/e2e/scanner/), started for a
// folder and stopped again by the test. Plain Win32: it runs beside the
// program on Windows as under Wine.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

class FolderScanner {
 public:
  // Starts it and waits until its watch of the folder stands.
  explicit FolderScanner(const std::string& folder);
  ~FolderScanner();
  FolderScanner(const FolderScanner&) = delete;
  FolderScanner& operator=(const FolderScanner&) = delete;

  bool Watching() const { return m_watching; }
  // Ends it; the number of files it held, -1 when it did not end so.
  int Stop();

 private:
  HANDLE m_ready = nullptr;
  HANDLE m_stop = nullptr;
  HANDLE m_process = nullptr;
  bool m_watching = false;
};

}  // namespace e2e
