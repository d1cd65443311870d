// After every end-to-end test, the windows that other processes show beyond
// those there at its start (the fresh desktop's own: its taskbar, its
// notification area): a window that the program under test had another
// process open (a folder window of the shell, say) stays after the program
// has gone, and its process with it. The test fails, naming each such
// window, and the window is closed, so that no test leaves one behind. A
// check of every test, not of some: it stands as a listener of GoogleTest's
// events, whose failures count for the test that has just run.
#include "tests/e2e/left_windows_check.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace e2e {
namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam) {
  reinterpret_cast<std::set<HWND>*>(lParam)->insert(window);
  return TRUE;
}

std::string ProcessName(DWORD pid) {
  std::string name = "process " + std::to_string(pid);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return name;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) name = std::string(entry.szExeFile) + " (" + name + ")";
  }
  CloseHandle(snapshot);
  return name;
}

std::vector<HWND> WindowsLeft(const std::set<HWND>& atStart) {
  std::vector<HWND> left;
  for (HWND window : TopLevelWindowsNow()) {
    if (atStart.count(window) != 0 || !IsWindowVisible(window)) continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() || ClassNameOf(window) == TOOLTIPS_CLASSA) continue;
    left.push_back(window);
  }
  return left;
}

class LeftWindowsCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { m_atStart = TopLevelWindowsNow(); }
  void OnTestEnd(const ::testing::TestInfo&) override { FailForWindowsLeft(m_atStart); }

 private:
  std::set<HWND> m_atStart;
};

// GoogleTest's listeners run in reverse order at a test's end, so this one's
// failure comes before the printer reports the test.
const bool kLeftWindowsCheckStands = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftWindowsCheck);
  return true;
}();

}  // namespace

std::set<HWND> TopLevelWindowsNow() {
  std::set<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

void FailForWindowsLeft(const std::set<HWND>& atStart) {
  std::vector<HWND> left;
  WaitFor([&] { return (left = WindowsLeft(atStart)).empty(); }, 5000, 50);
  if (left.empty()) return;
  std::ostringstream names;
  for (HWND window : left) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    names << "\n  class \"" << ClassNameOf(window) << "\", title \"" << WindowText(window) << "\", of "
          << ProcessName(pid);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  // Gone, not only hidden: a window may hide at once and go a moment later.
  const bool closed = WaitFor(
      [&] {
        for (HWND window : left) {
          if (IsWindow(window)) return false;
        }
        return true;
      },
      10000, 50);
  ADD_FAILURE() << "the test left windows of other processes open (" << (closed ? "closed now" : "still open")
                << "):" << names.str();
}

}  // namespace e2e
