// A stand-in for the program's OverlayWindow and 画板1, built the way start-up
// builds them (tool pop-up, 256 x 256, topmost, colour key, canvas with the
// program's procedure), so the worker can run against a real window without
// the whole start-up sequence. Plus the seam's pointer and cursor stand-ins.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win_api.h"
#include "settings/settings.h"

namespace overlay_test {

constexpr DWORD kTimeoutMs = 30000;

// Pumps this thread's messages (the worker's ShowWindow and MoveWindow wait
// for the window's own thread) until the condition holds or the time-out
// passes; returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = kTimeoutMs);
void PumpPending();

// What the overlay's procedure has seen of WM_SHOWWINDOW.
struct ShowRecord {
  int shown = 0;
  int hidden = 0;
};

// GetCursorInfo through the seam: counts the worker's passes and can report
// the cursor as suppressed; the rest comes from the real call.
extern std::atomic<int> g_cursorInfoCalls;
extern std::atomic<HCURSOR> g_lastCursorSeen;  // by the worker's last pass
extern std::atomic<int> g_cursorChangesSeen;   // passes that saw another cursor than the pass before
// Calls whose record did not say 20 bytes, the 32-bit CURSORINFO: Windows
// refuses those (Wine does not look).
extern std::atomic<int> g_cursorInfoOfOtherSize;
constexpr DWORD kRealCursorFlags = 0xFFFFFFFF;
extern std::atomic<DWORD> g_cursorFlagsOverride;  // kRealCursorFlags: as the call gives them
BOOL WINAPI CountingGetCursorInfo(PCURSORINFO info);

// A pointer that only the test moves, for both threads.
extern std::atomic<LONG> g_fakeX;
extern std::atomic<LONG> g_fakeY;
BOOL WINAPI FakeGetCursorPos(LPPOINT point);

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lowers ShowMagnifier and waits until any worker has finished.
  void StopWorker();
  RECT OverlayRect() const;

  SettingsRecord m_settings{0, 100, 100, 5};
  ShowRecord m_shows;
  platform::ScopedApiOverride m_api;

 private:
  SettingsRecord* m_savedSettings = nullptr;
};

}  // namespace overlay_test
