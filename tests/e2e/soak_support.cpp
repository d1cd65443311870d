// Helpers of the long-run and fault tests.
#include "tests/e2e/soak_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>

#include "tests/common/count_check.h"

namespace soak {

namespace {

// Memory that may come and go between two readings without anything having
// leaked: heap slack, pages touched late, Wine's own caches.
constexpr std::size_t kMemoryNoiseBytes = 6u * 1024u * 1024u;
// Objects that may be in flight at a reading (a DC of a pass, a message box).
constexpr DWORD kCountSlack = 4;

void ExpectCountKept(const char* what, DWORD warm, DWORD end) {
  if (!test_support::CountAnswered(what, warm, end)) return;
  // With a warm count of 40, 44 still passes and 45 fails.
  EXPECT_LE(end, warm + kCountSlack) << what << " grew from " << warm << " to " << end;
}

std::string Megabytes(std::size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

// A count of 0 is printed as one the platform did not answer.
std::string Answered(DWORD value) { return value == 0 ? std::string("n/a") : std::to_string(value); }

}  // namespace

void ForgetTrayIcon(HWND owner, UINT id) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  // Window and id together name the icon to the shell, so a delete needs nothing more filled in.
  data.hWnd = owner;
  data.uID = id;
  Shell_NotifyIconA(NIM_DELETE, &data);
}

void BroadcastTaskbarCreated() {
  // Registering the same string gives the same message number in every program of the session, so
  // asking once is enough.
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  DWORD_PTR ignored = 0;
  // For a broadcast the time-out applies to each window in turn, so the whole call can take longer
  // than 10 seconds.
  SendMessageTimeoutA(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
}

bool Answers(HWND window, DWORD timeoutMs) {
  DWORD_PTR ignored = 0;
  // WM_NULL does nothing in the receiver; a non-zero result only says that its thread handled the
  // message in time.
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

HWND StartAndWaitUntilRunning(e2e::ProgramUnderTest& program, const std::string& ini) {
  program.WriteIni(ini);
  return StartOnTheIniAsItIs(program);
}

HWND StartOnTheIniAsItIs(e2e::ProgramUnderTest& program) {
  // Each failed step gives null without saying which it was, and the copy is not stopped here.
  if (!program.Start()) return nullptr;
  HWND overlay = program.WaitForOverlay();
  if (!overlay) return nullptr;
  // The icon is the last visible step of start-up.
  if (!e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) return nullptr;
  return overlay;
}

void CloseAndExpectCleanEnd(e2e::ProgramUnderTest& program, HWND overlay) {
  // A failed ASSERT leaves only this function, so the caller's test goes on after it.
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  // Neither 0 nor a likely exit code, so a code that was never filled in cannot pass for a clean
  // end.
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  // The window is gone by now; its old handle serves only to ask the shell about the icon.
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "the icon outlived the program";
}

std::string Describe(const ProcessFigures& f) {
  // Threads and windows are printed as plain numbers, while the last three counts may read n/a.
  return "working set " + Megabytes(f.workingSetBytes) + ", private " + Megabytes(f.privateBytes) + ", threads " +
         std::to_string(f.threads) + ", top-level windows " + std::to_string(f.topLevelWindows) + ", GDI objects " +
         Answered(f.gdiObjects) + ", USER objects " + Answered(f.userObjects) + ", handles " + Answered(f.handles);
}

void ExpectNothingGrew(const ProcessFigures& warm, const ProcessFigures& end) {
  // Threads and windows get no slack, unlike the counts and the memory below. EXPECT rather than
  // ASSERT lets one run report everything that grew.
  EXPECT_LE(end.threads, warm.threads) << "a thread was left running";
  EXPECT_LE(end.topLevelWindows, warm.topLevelWindows) << "a window was left behind";
  ExpectCountKept("GDI objects", warm.gdiObjects, end.gdiObjects);
  ExpectCountKept("USER objects", warm.userObjects, end.userObjects);
  ExpectCountKept("handles", warm.handles, end.handles);
  EXPECT_LE(end.workingSetBytes, warm.workingSetBytes + kMemoryNoiseBytes)
      << "working set grew from " << Megabytes(warm.workingSetBytes) << " to " << Megabytes(end.workingSetBytes);
  EXPECT_LE(end.privateBytes, warm.privateBytes + kMemoryNoiseBytes)
      << "private memory grew from " << Megabytes(warm.privateBytes) << " to " << Megabytes(end.privateBytes);
}

void PrintFigures(const std::string& what, const std::string& line) {
  std::printf("soak: %s: %s\n", what.c_str(), line.c_str());
  // Output to a pipe or file is buffered; flushing gets the line out even if the run is killed
  // later.
  std::fflush(stdout);
}

void WriteProgress(const e2e::ProgramUnderTest& program, const std::string& kind, int done, int total) {
  // One line of kind, done and total, so kind "cycle" at 3 of 100 reads "cycle 3 100".
  e2e::WriteFileBytes(program.Folder() + "\\soak-progress.txt",
                      kind + " " + std::to_string(done) + " " + std::to_string(total) + "\n");
}

}  // namespace soak
