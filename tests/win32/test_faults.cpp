// Faults the program must live through, against the real API where Wine can
// produce them and through the seam where it cannot: configuration files no
// reader can use, no taskbar at start, a thread that cannot be started, a
// pointer that cannot be read, a Run key that refuses writes. Each time the
// program goes on and works again once the call succeeds.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <string>
#include <tuple>

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_detector.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer.h"
#include "platform/win_api.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "tests/win32/settings_test_support.h"
#include "tray/tray_icon.h"

namespace {

using settings_test::ReadBytes;
using settings_test::ReadRunValue;
using settings_test::WriteBytes;

// Dispatches this thread's messages until the condition holds or the time-out
// passes; `step` runs at every round, before the condition is tested.
bool PumpUntil(const std::function<bool()>& condition, const std::function<void()>& step = [] {},
               DWORD timeoutMs = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    step();
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// --- configuration files no reader can use ----------------------------------

using BrokenIniTest = settings_test::ProgramFolderTest;

std::tuple<int32_t, int32_t, int32_t, int32_t> Fields(const SettingsRecord& r) {
  return {r.AutoStart, r.XTriggerDistance, r.YTriggerDistance, r.Sensitivity};
}

std::string Repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

TEST_F(BrokenIniTest, UnusableContentLoadsTheDefaultsAndKeepsTheFile) {
  const int32_t x = GetSystemMetrics(SM_CXSCREEN) / 8;
  const int32_t y = GetSystemMetrics(SM_CYSCREEN) / 10;
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  const std::string hundredKilobytes = Repeated("abc \xA3\xC1\xB9\xE2 xyz", 100 * 1024);
  struct Case {
    const char* what;
    std::string text;
    SettingsRecord expected;
  };
  const Case cases[] = {
      {"garbage bytes", garbage, {0, x, y, 5}},
      {"values of 100 KB without a digit",
       "[Setting]\r\nAutoStart=" + hundredKilobytes + "\r\nXTriggerDistance=" + hundredKilobytes + "\r\n",
       {0, x, y, 5}},
      // The reader hands over at most 10239 bytes of a value; the number at
      // its start still counts.
      {"a number followed by 100 KB", "[Setting]\r\nXTriggerDistance=300" + hundredKilobytes + "\r\n", {0, 300, y, 5}},
      {"a 100 KB line before the section",
       hundredKilobytes + "\r\n[Setting]\r\nXTriggerDistance=300\r\nYTriggerDistance=200\r\n", {0, 300, 200, 5}},
      {"a 100 KB key name", "[Setting]\r\n" + hundredKilobytes + "=1\r\nYTriggerDistance=200\r\n", {0, x, 200, 5}},
      // The profile functions take the first of two equal keys.
      {"duplicated keys",
       "[Setting]\r\nAutoStart=0\r\nAutoStart=1\r\nXTriggerDistance=\r\nXTriggerDistance=50\r\n"
       "YTriggerDistance=none\r\nYTriggerDistance=40\r\n",
       {0, x, y, 5}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string ini = UseCaseFolder(++n);
    WriteBytes(ini, c.text);
    m_record = {3, 3, 3, 3};

    LoadSettings();

    EXPECT_EQ(Fields(m_record), Fields(c.expected)) << c.what;
    EXPECT_TRUE(ReadBytes(ini) == c.text) << c.what << ": the file was rewritten";
    EXPECT_FALSE(ReadRunValue().present) << c.what;
  }
}

// --- a Run key that refuses writes --------------------------------------------

std::atomic<bool> g_registryRefuses{false};

LONG WINAPI RefusingOpen(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  if (g_registryRefuses && (access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return platform::RealApi().RegOpenKeyExA(root, path, options, access, result);
}
LONG WINAPI RefusingCreate(HKEY root, LPCSTR path, PHKEY result) {
  if (g_registryRefuses) return ERROR_ACCESS_DENIED;
  return platform::RealApi().RegCreateKeyA(root, path, result);
}
LONG WINAPI RefusingSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (g_registryRefuses) return ERROR_ACCESS_DENIED;
  return platform::RealApi().RegSetValueExA(key, name, reserved, type, data, size);
}

TEST_F(BrokenIniTest, AutostartRefusedAtOneStartIsRegisteredAtTheNext) {
  platform::Api().RegOpenKeyExA = RefusingOpen;
  platform::Api().RegCreateKeyA = RefusingCreate;
  platform::Api().RegSetValueExA = RefusingSetValue;
  const std::string text = "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=300\r\nYTriggerDistance=200\r\n";
  WriteBytes(Ini(), text);

  g_registryRefuses = true;
  LoadSettings();
  EXPECT_EQ(Fields(m_record), Fields({1, 300, 200, 5})) << "the setting stays on in memory";
  EXPECT_FALSE(ReadRunValue().present);

  g_registryRefuses = false;
  LoadSettings();
  EXPECT_EQ(ReadRunValue().data, Quoted() + '\0');
  EXPECT_EQ(ReadBytes(Ini()), text);
}

// --- no taskbar at start -------------------------------------------------------

// The real shell, except that it is not there until the test says so.
std::atomic<bool> g_taskbarMissing{false};

BOOL WINAPI ShellWhenThere(DWORD message, PNOTIFYICONDATAA data) {
  if (g_taskbarMissing) return FALSE;
  return platform::RealApi().Shell_NotifyIconA(message, data);
}

// Whether the real notification area holds the icon: a modify that changes
// nothing succeeds only for an icon the shell knows.
bool ShellHoldsIcon(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = kTrayIconId;
  return platform::RealApi().Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

TEST(NoTaskbarAtStart, TheIconAppearsWhenTheTaskbarIsCreated) {
  platform::ScopedApiOverride restore;
  platform::Api().Shell_NotifyIconA = ShellWhenThere;
  HWND saved = OverlayWindow;
  OverlayWindow = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(OverlayWindow, nullptr);

  // Start-up as the program makes it, with the taskbar not yet there.
  g_taskbarMissing = true;
  ShowTrayIcon();
  TaskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  PreviousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(OverlayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverlayWindowProc)));
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));

  // The shell comes and broadcasts its message.
  g_taskbarMissing = false;
  SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));

  RemoveTrayIcon();
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  SetWindowLongPtrA(OverlayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousWindowProc));
  DestroyWindow(OverlayWindow);
  OverlayWindow = saved;
}

// --- a thread that cannot be started, a pointer that cannot be read -----------

std::atomic<bool> g_threadsFail{false};
std::atomic<bool> g_pointerFails{false};
std::atomic<LONG> g_pointerX{0};
std::atomic<LONG> g_pointerY{0};

HANDLE WINAPI ThreadUnlessFailing(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                  LPVOID parameter, DWORD flags, LPDWORD id) {
  if (g_threadsFail) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform::RealApi().CreateThread(security, stack, start, parameter, flags, id);
}

// The pointer the test moves; a failing read leaves the point as it was.
BOOL WINAPI PointerUnlessFailing(LPPOINT point) {
  if (g_pointerFails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  point->x = g_pointerX;
  point->y = g_pointerY;
  return TRUE;
}

constexpr const char* kTestOverlayClass = "QuillfinchFaultsOverlay";
constexpr const char* kTestCanvasClass = "QuillfinchFaultsCanvas";

// The overlay's timer drives the real tick, as in the program.
LRESULT CALLBACK TestOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == 时钟1) {
    OnShakeTimer();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// OverlayWindow with its canvas and 50 ms timer, settings at the defaults of
// a 1920-pixel screen, the thread start and the pointer behind the seam.
class MagnifierFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA overlay{};
    overlay.cbSize = sizeof(overlay);
    overlay.lpfnWndProc = TestOverlayProc;
    overlay.hInstance = instance;
    overlay.lpszClassName = kTestOverlayClass;
    RegisterClassExA(&overlay);
    WNDCLASSEXA canvas{};
    canvas.cbSize = sizeof(canvas);
    canvas.lpfnWndProc = CanvasWindowProc;
    canvas.hInstance = instance;
    canvas.hbrBackground = m_keyBrush;
    canvas.lpszClassName = kTestCanvasClass;
    RegisterClassExA(&canvas);

    m_savedOverlay = OverlayWindow;
    m_savedCanvas = 画板1;
    m_savedSettings = Settings;
    Settings = &m_settings;
    OverlayWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kTestOverlayClass, "", WS_POPUP, 100, 100, kOverlaySize,
                                    kOverlaySize, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(OverlayWindow, nullptr);
    画板1 = CreateWindowExA(0, kTestCanvasClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kOverlaySize, kOverlaySize,
                          OverlayWindow, nullptr, instance, nullptr);
    ApplyColourKey(OverlayWindow, kOverlayKeyColour);

    platform::Api().CreateThread = ThreadUnlessFailing;
    platform::Api().GetCursorPos = PointerUnlessFailing;
    g_threadsFail = false;
    g_pointerFails = false;
    ShakeLevel = 0;
    ShowMagnifier = 0;
    ASSERT_EQ(MagnifierRunning.load(), 0);
    SetTimer(OverlayWindow, 时钟1, kShakeTimerPeriodMs, nullptr);
  }

  void TearDown() override {
    KillTimer(OverlayWindow, 时钟1);
    ShowMagnifier = 0;
    EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0; }));
    DestroyWindow(OverlayWindow);
    OverlayWindow = m_savedOverlay;
    画板1 = m_savedCanvas;
    Settings = m_savedSettings;
    DeleteObject(m_keyBrush);
  }

  // The pointer walks seven points 300 pixels apart, one step per round:
  // every tick finds it far from the anchor.
  void StrokeOnce() {
    g_pointerX = 200 + 300 * (m_stroke++ % 7);
    g_pointerY = m_strokeY;
  }
  bool ShakeUntil(const std::function<bool()>& condition) {
    return PumpUntil(condition, [this] { StrokeOnce(); });
  }
  bool OverlayAt(LONG x, LONG y) {
    RECT r{};
    GetWindowRect(OverlayWindow, &r);
    return r.left == x + 1 && r.top == y + 1;
  }

  platform::ScopedApiOverride m_api;
  HBRUSH m_keyBrush = CreateSolidBrush(kOverlayKeyColour);
  SettingsRecord m_settings{0, 240, 108, 5};
  HWND m_savedOverlay = nullptr;
  HWND m_savedCanvas = nullptr;
  SettingsRecord* m_savedSettings = nullptr;
  int m_stroke = 0;
  LONG m_strokeY = 500;
};

TEST_F(MagnifierFaultTest, ThreadStartThatFailsIsTriedAgainOnceTheCallSucceeds) {
  g_threadsFail = true;
  int rounds = 0;
  ASSERT_TRUE(ShakeUntil([&] { return ShakeLevel.load() == kMaxShakeLevel && ++rounds > 20; }));
  EXPECT_EQ(ShowMagnifier.load(), 1);
  EXPECT_EQ(MagnifierRunning.load(), 0) << "a start that failed must not count as a running worker";
  EXPECT_FALSE(IsWindowVisible(OverlayWindow));

  g_threadsFail = false;
  EXPECT_TRUE(ShakeUntil([] { return IsWindowVisible(OverlayWindow) != FALSE; }));
  // A still pointer: the level falls and the worker hides the overlay.
  EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0 && !IsWindowVisible(OverlayWindow); }));
}

TEST_F(MagnifierFaultTest, PointerThatCannotBeReadStopsTheMagnifierUntilItCanAgain) {
  ASSERT_TRUE(ShakeUntil([] { return IsWindowVisible(OverlayWindow) && ShakeLevel.load() == kMaxShakeLevel; }));
  ASSERT_TRUE(PumpUntil([&] { return OverlayAt(g_pointerX, g_pointerY); }));

  // Reads fail while the hand goes on shaking, lower down the screen. Each
  // tick takes the previous sample again, so the level falls and the overlay
  // hides; until then it stays on the row of the last pointer it could read.
  const LONG lastReadTop = m_strokeY + 1;
  g_pointerFails = true;
  m_strokeY = 900;
  LONG strayTop = lastReadTop;
  EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0 && !IsWindowVisible(OverlayWindow); },
                        [&] {
                          StrokeOnce();
                          RECT r{};
                          GetWindowRect(OverlayWindow, &r);
                          if (r.top != lastReadTop) strayTop = r.top;
                        }));
  EXPECT_EQ(strayTop, lastReadTop) << "the overlay moved without a pointer read";
  EXPECT_LT(ShakeLevel.load(), m_settings.Sensitivity);

  // Reads succeed again: a shake shows the overlay, and it follows the pointer.
  g_pointerFails = false;
  EXPECT_TRUE(ShakeUntil([] { return IsWindowVisible(OverlayWindow) && ShakeLevel.load() == kMaxShakeLevel; }));
  EXPECT_TRUE(PumpUntil([&] { return OverlayAt(g_pointerX, g_pointerY); }));
  EXPECT_TRUE(PumpUntil([] { return MagnifierRunning.load() == 0 && !IsWindowVisible(OverlayWindow); }));
}

}  // namespace
