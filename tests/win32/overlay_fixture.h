// The magnifier's tests: the stand-in for the program's main windows
// (main_window_stand_in.h) with the seam's pointer and cursor stand-ins, so
// that the worker runs against a real window without the whole start-up
// sequence.
#pragma once

#include <windows.h>

#include <atomic>

#include "tests/win32/main_window_stand_in.h"

namespace overlay_test {

// GetCursorInfo through the seam: counts the worker's passes, can report a
// cursor of the test's, held whatever the pointer is over, and can report
// the cursor as suppressed; the rest comes from the real call.
extern std::atomic<int> g_cursorInfoCalls;
extern std::atomic<HCURSOR> g_lastCursorSeen;  // by the worker's last pass
extern std::atomic<int> g_cursorChangesSeen;   // passes that saw another cursor than the pass before
// Calls whose record did not say 20 bytes, the 32-bit CURSORINFO: Windows
// refuses those (Wine does not look).
extern std::atomic<int> g_cursorInfoOfOtherSize;
extern std::atomic<HCURSOR> g_heldCursor;  // null: the real cursor; else reported as showing
constexpr DWORD kRealCursorFlags = 0xFFFFFFFF;
extern std::atomic<DWORD> g_cursorFlagsOverride;  // kRealCursorFlags: as the call gives them
BOOL WINAPI CountingGetCursorInfo(PCURSORINFO info);

// A pointer that only the test moves, for both threads.
extern std::atomic<LONG> g_fakeX;
extern std::atomic<LONG> g_fakeY;
BOOL WINAPI FakeGetCursorPos(LPPOINT point);

// The stand-in with its settings at a trigger distance of 100 and the
// sensitivity 5, and GetCursorInfo counted.
class OverlayTest : public test_support::MainWindowTest {
 protected:
  void SetUp() override;

  void StopWorker() { m_main.StopWorker(); }
  const test_support::ShowRecord& Shows() const { return m_main.Shows(); }
  RECT OverlayRect() const;
};

}  // namespace overlay_test
