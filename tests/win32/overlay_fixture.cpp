// The seam stand-ins of the magnifier's tests.
#include "tests/win32/overlay_fixture.h"

#include "app/lifecycle.h"
#include "platform/win_api.h"

namespace overlay_test {

std::atomic<int> g_cursorInfoCalls{0};
std::atomic<HCURSOR> g_lastCursorSeen{nullptr};
std::atomic<int> g_cursorChangesSeen{0};
std::atomic<int> g_cursorInfoOfOtherSize{0};
std::atomic<HCURSOR> g_heldCursor{nullptr};
std::atomic<DWORD> g_cursorFlagsOverride{kRealCursorFlags};
std::atomic<LONG> g_fakeX{0};
std::atomic<LONG> g_fakeY{0};

BOOL WINAPI CountingGetCursorInfo(PCURSORINFO info) {
  ++g_cursorInfoCalls;
  if (info->cbSize != 20) ++g_cursorInfoOfOtherSize;
  const BOOL ok = platform::RealApi().GetCursorInfo(info);
  if (HCURSOR held = g_heldCursor.load()) {
    info->hCursor = held;
    info->flags = CURSOR_SHOWING;
  }
  if (g_lastCursorSeen.exchange(info->hCursor) != info->hCursor) ++g_cursorChangesSeen;
  const DWORD flags = g_cursorFlagsOverride.load();
  if (flags != kRealCursorFlags) info->flags = flags;
  return ok;
}

BOOL WINAPI FakeGetCursorPos(LPPOINT point) {
  point->x = g_fakeX.load();
  point->y = g_fakeY.load();
  return TRUE;
}

void OverlayTest::SetUp() {
  m_settings = test_support::Record().XTriggerDistance(100).YTriggerDistance(100);
  MainWindowTest::SetUp();
  if (HasFatalFailure()) return;
  g_cursorInfoCalls = 0;
  g_cursorInfoOfOtherSize = 0;
  g_cursorFlagsOverride = kRealCursorFlags;
  g_heldCursor = nullptr;
  platform::Api().GetCursorInfo = CountingGetCursorInfo;
}

RECT OverlayTest::OverlayRect() const {
  RECT r{};
  GetWindowRect(OverlayWindow, &r);
  return r;
}

}  // namespace overlay_test
