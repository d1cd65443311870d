// The end-to-end test driver: starts the real Quillfinch.exe from a folder of
// its own, finds its windows, moves the pointer, reads screen pixels and exit
// codes. Plain Win32, so it runs the same on Windows as under Wine.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The class names of the program's windows, by which the driver finds them.
#include "app/window_class_names.h"
#include "tests/common/files.h"
#include "tests/common/ini_text.h"
#include "tests/common/run_key.h"
#include "tests/common/screen.h"

namespace e2e {

// Generous time-outs: CI may be a loaded 2-core machine.
constexpr DWORD kDefaultTimeoutMs = 30000;

// Polls the condition every pollMs until it holds or the time-out passes;
// returns whether it held. Never a fixed sleep in place of a condition.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultTimeoutMs, DWORD pollMs = 10);

// A folder name for the running test: suite and test name, with the slashes
// of parameterised names replaced (GoogleTest's; driver_test_name.cpp).
std::string TestFolderName();

// The folder of the test driver exe (the build's bin folder).
std::string DriverFolder();
// The Quillfinch.exe that the build made, beside the driver.
std::string BuiltExePath();

// The INI, file and Run-key helpers that the Win32 tests share
// (tests/common/): an INI text in the program's layout and its lines, whole
// files, the program's autostart value.
using test_support::DeleteRunValue;
using test_support::FileExists;
using test_support::FolderEntries;
using test_support::HardLinksOf;
using test_support::HasIniLine;
using test_support::IniText;
using test_support::NonBlankLines;
using test_support::ReadFileBytes;
using test_support::ReadRunValue;
using test_support::RunValue;
using test_support::WriteFileBytes;
// The screen the test runs on and what the program takes from it.
using test_support::DefaultIniText;
using test_support::DefaultXTrigger;
using test_support::DefaultYTrigger;
using test_support::ScreenCentre;
using test_support::ScreenHeight;
using test_support::ScreenShare;
using test_support::ScreenWidth;
using test_support::XSliderMaximum;
using test_support::YSliderMaximum;

// One copy of the program under test, in a folder of its own (so the INI
// beside it is the test's own). The destructor ends a copy still running.
class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(const std::string& name);
  // The copy one folder further down, in a folder whose name the code page
  // may not spell (made, copied to and started through the wide calls).
  ProgramUnderTest(const std::string& name, const std::wstring& innerFolder);
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  const std::string& Folder() const { return m_folder; }
  const std::string& ExePath() const { return m_exe; }
  std::string IniPath() const;
  // The same in UTF-16, as the file system names them.
  const std::wstring& WideExePath() const { return m_wideExe; }
  std::wstring WideIniPath() const;
  void WriteIni(const std::string& text) const;

  // Starts the exe; false when CreateProcess fails.
  bool Start();
  DWORD Pid() const { return m_pid; }
  bool Running() const;
  // Waits for the end of the process; true with its exit code when it ended.
  bool WaitForExit(DWORD* exitCode, DWORD timeoutMs = kDefaultTimeoutMs) const;
  // Ends the process if it still runs.
  void Kill();

  // The top-level window of the process with this class (visible or not).
  HWND FindWindowOfClass(const char* className) const;
  HWND WaitForWindowOfClass(const char* className, DWORD timeoutMs = kDefaultTimeoutMs) const;
  // The overlay window, once start-up has created it.
  HWND WaitForOverlay(DWORD timeoutMs = kDefaultTimeoutMs) const;

 private:
  std::string m_folder;
  std::string m_exe;
  std::wstring m_wideFolder;
  std::wstring m_wideExe;
  HANDLE m_process = nullptr;
  DWORD m_pid = 0;
};

// The top-level windows of a process with this class, asked of the system
// by class (FindWindowExA), so that the cost does not grow with the windows
// other programs keep: fit for a poll.
std::vector<HWND> TopLevelWindowsOf(DWORD pid, const char* className);
// Every top-level window of a process, whatever its class: a walk over all
// top-level windows of the desktop, for one look, not for a poll.
std::vector<HWND> AllTopLevelWindowsOf(DWORD pid);
std::string WindowText(HWND window);
std::string ClassNameOf(HWND window);

// What a process tells of itself. A zero means the platform gave no answer
// (this Wine's GetGuiResources and GetProcessHandleCount are stubs).
struct ProcessFigures {
  std::size_t workingSetBytes = 0;
  std::size_t privateBytes = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  DWORD handles = 0;
  DWORD threads = 0;
  std::size_t topLevelWindows = 0;
};
ProcessFigures FiguresOf(DWORD pid);
// The threads of a process, from a process snapshot: fit for a poll.
DWORD ThreadsOf(DWORD pid);

// Counts the shows and hides of a window, sampling it every millisecond on a
// thread of its own from construction to destruction: a hide and show in
// between that lasts a tick is seen as one more of each.
class VisibilityWatch {
 public:
  explicit VisibilityWatch(HWND window);
  ~VisibilityWatch();
  VisibilityWatch(const VisibilityWatch&) = delete;
  VisibilityWatch& operator=(const VisibilityWatch&) = delete;
  int Shows() const { return m_shows.load(); }
  int Hides() const { return m_hides.load(); }
  // How long the window stayed hidden before its show'th show (counted from
  // 1), as the span between the samples that saw it shown before and after
  // (at least the time it was hidden); INFINITE for a show with no hide seen
  // before it, or one that has not happened.
  DWORD HiddenBeforeShowMs(int show) const;

 private:
  static DWORD WINAPI Run(LPVOID self);
  HWND m_window;
  std::atomic<int> m_shows{0};
  std::atomic<int> m_hides{0};
  mutable std::mutex m_hiddenLock;
  std::vector<DWORD> m_hiddenBeforeShow;  // one per show, in order
  std::atomic<bool> m_stop{false};
  HANDLE m_thread = nullptr;
};

// The pointer, through the same calls a user's mouse ends up in.
void MovePointer(int x, int y);
POINT PointerPosition();
// Moves the pointer where it opens nothing for the next step or test
// (test_support::ParkingPlace).
void ParkPointer();

// Screen pixels as the user sees them.
COLORREF ScreenPixel(int x, int y);
// The screen pixels of a rectangle, row by row from the top, as 0x00RRGGBB;
// empty when the rectangle is empty.
std::vector<DWORD> ScreenPixels(const RECT& area);
// Waits until the screen shows a window's contents: the area holds more than
// one colour and two looks a little apart agree (a window that has just
// shown may still be painting). For pictures, not for a test's verdict.
bool WaitUntilDrawn(HWND window, DWORD timeoutMs = 5000);
// Saves the screen as <bin>\screenshots\<name>.bmp (for the README).
bool SaveScreenshot(const std::string& name);

}  // namespace e2e
