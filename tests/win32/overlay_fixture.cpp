// The stand-in overlay and the seam stand-ins.
#include "tests/win32/overlay_fixture.h"

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_state.h"

namespace overlay_test {

std::atomic<int> g_cursorInfoCalls{0};
std::atomic<HCURSOR> g_lastCursorSeen{nullptr};
std::atomic<int> g_cursorChangesSeen{0};
std::atomic<int> g_cursorInfoOfOtherSize{0};
std::atomic<DWORD> g_cursorFlagsOverride{kRealCursorFlags};
std::atomic<LONG> g_fakeX{0};
std::atomic<LONG> g_fakeY{0};

namespace {

constexpr const char* kTestOverlayClass = "QfTestOverlay";
constexpr const char* kTestCanvasClass = "QfTestCanvas";

LRESULT CALLBACK TestOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW) {
    auto* record = reinterpret_cast<ShowRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (record) ++(wParam ? record->shown : record->hidden);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses() {
  WNDCLASSEXA overlay{};
  overlay.cbSize = sizeof(overlay);
  overlay.lpfnWndProc = TestOverlayProc;
  overlay.hInstance = GetModuleHandleA(nullptr);
  overlay.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  overlay.lpszClassName = kTestOverlayClass;
  RegisterClassExA(&overlay);

  WNDCLASSEXA canvas{};
  canvas.cbSize = sizeof(canvas);
  canvas.lpfnWndProc = CanvasWindowProc;
  canvas.hInstance = GetModuleHandleA(nullptr);
  canvas.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  canvas.hbrBackground = CreateSolidBrush(kOverlayKeyColour);  // lives as long as the class
  canvas.lpszClassName = kTestCanvasClass;
  RegisterClassExA(&canvas);
}

}  // namespace

void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

BOOL WINAPI CountingGetCursorInfo(PCURSORINFO info) {
  ++g_cursorInfoCalls;
  if (info->cbSize != 20) ++g_cursorInfoOfOtherSize;
  const BOOL ok = platform::RealApi().GetCursorInfo(info);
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
  // A worker of an earlier test must be gone before the windows change.
  ASSERT_EQ(MagnifierRunning.load(), 0);
  RegisterClasses();
  m_savedSettings = Settings;
  Settings = &m_settings;
  g_cursorInfoCalls = 0;
  g_cursorInfoOfOtherSize = 0;
  g_cursorFlagsOverride = kRealCursorFlags;
  platform::Api().GetCursorInfo = CountingGetCursorInfo;

  OverlayWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kTestOverlayClass, "", WS_POPUP, 832, 412, 256, 256, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(OverlayWindow, nullptr);
  SetWindowLongPtrA(OverlayWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_shows));
  SetWindowPos(OverlayWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  画板1 = CreateWindowExA(0, kTestCanvasClass, "", WS_CHILD, 0, 0, 256, 256, OverlayWindow, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(画板1, nullptr);
  ShowWindow(画板1, SW_SHOW);
  ApplyColourKey(OverlayWindow, kOverlayKeyColour);
}

void OverlayTest::StopWorker() {
  ShowMagnifier = 0;
  EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; })) << "the worker did not end";
}

void OverlayTest::TearDown() {
  StopWorker();
  ShakeLevel = 0;
  if (OverlayWindow) DestroyWindow(OverlayWindow);
  OverlayWindow = nullptr;
  画板1 = nullptr;
  Settings = m_savedSettings;
  PumpPending();
}

RECT OverlayTest::OverlayRect() const {
  RECT r{};
  GetWindowRect(OverlayWindow, &r);
  return r;
}

}  // namespace overlay_test
