// Faults the program must live through, against the real API where Wine can
// produce them and through the seam where it cannot: configuration files no
// reader can use, a Run key that refuses writes, no taskbar at start, a
// pointer that cannot be read. Each time the program goes on, and works
// again once the call succeeds.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <string>

#include "app/lifecycle.h"
#include "magnifier/shake_detector.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer_win.h"
#include "platform/win_api.h"
#include "settings/settings.h"
#include "settings/settings_file_win.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/overlay_fixture.h"
#include "tests/win32/settings_record.h"
#include "tests/win32/settings_test_support.h"
#include "tray/tray_icon.h"

namespace {

using test_support::ReadFileBytes;
using test_support::ReadRunValue;
using test_support::Record;
using test_support::SameSettings;
using test_support::WriteFileBytes;

using test_support::PumpUntil;

// --- configuration files no reader can use ----------------------------------

using BrokenIniTest = settings_test::ProgramFolderTest;

std::string Repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

TEST_F(BrokenIniTest, UnusableContentLoadsTheDefaultsAndKeepsTheFile) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  const std::string hundredKilobytes = Repeated("abc \xA3\xC1\xB9\xE2 xyz", 100 * 1024);
  struct Case {
    const char* what;
    std::string text;
    SettingsRecord expected;
  };
  const Case cases[] = {
      {"garbage bytes", garbage, Record()},
      {"values of 100 KB without a digit",
       "[Setting]\r\nAutoStart=" + hundredKilobytes + "\r\nXTriggerDistance=" + hundredKilobytes + "\r\n", Record()},
      // The reader hands over at most 10239 bytes of a value; the number at
      // its start still counts.
      {"a number followed by 100 KB", "[Setting]\r\nXTriggerDistance=300" + hundredKilobytes + "\r\n",
       Record().XTriggerDistance(300)},
      {"a 100 KB line before the section",
       hundredKilobytes + "\r\n[Setting]\r\nXTriggerDistance=300\r\nYTriggerDistance=200\r\n",
       Record().XTriggerDistance(300).YTriggerDistance(200)},
      {"a 100 KB key name", "[Setting]\r\n" + hundredKilobytes + "=1\r\nYTriggerDistance=200\r\n",
       Record().YTriggerDistance(200)},
      // The profile functions take the first of two equal keys.
      {"duplicated keys",
       "[Setting]\r\nAutoStart=0\r\nAutoStart=1\r\nXTriggerDistance=\r\nXTriggerDistance=50\r\n"
       "YTriggerDistance=none\r\nYTriggerDistance=40\r\n",
       Record()},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string ini = UseCaseFolder(++n);
    ASSERT_TRUE(WriteFileBytes(ini, c.text)) << ini;
    m_record = Record::Every(3);

    LoadSettings();

    EXPECT_TRUE(SameSettings(m_record, c.expected)) << c.what;
    EXPECT_TRUE(ReadFileBytes(ini) == c.text) << c.what << ": the file was rewritten";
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
  ASSERT_TRUE(WriteFileBytes(Ini(), text)) << Ini();

  g_registryRefuses = true;
  LoadSettings();
  EXPECT_TRUE(SameSettings(m_record, Record().AutoStart(1).XTriggerDistance(300).YTriggerDistance(200)))
      << "the setting stays on in memory";
  EXPECT_FALSE(ReadRunValue().present);

  g_registryRefuses = false;
  LoadSettings();
  EXPECT_EQ(ReadRunValue().data, Quoted() + '\0');
  EXPECT_EQ(ReadFileBytes(Ini()), text);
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
using test_support::ShellHoldsIcon;

using NoTaskbarAtStart = test_support::MainWindowTest;

TEST_F(NoTaskbarAtStart, TheIconAppearsWhenTheTaskbarIsCreated) {
  platform::Api().Shell_NotifyIconA = ShellWhenThere;

  // Start-up as the program makes it, with the taskbar not yet there.
  g_taskbarMissing = true;
  ShowTrayIcon();
  m_main.InstallOverlayProc();
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));

  // The shell comes and broadcasts its message.
  g_taskbarMissing = false;
  SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));

  RemoveTrayIcon();
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
}

// --- a pointer that cannot be read --------------------------------------------

std::atomic<bool> g_pointerFails{false};

// The test's pointer, unless reads are failing; a failed read leaves the
// point as it was.
BOOL WINAPI PointerUnlessFailing(LPPOINT point) {
  if (g_pointerFails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return overlay_test::FakeGetCursorPos(point);
}

void CALLBACK ShakeTick(HWND, UINT, UINT_PTR, DWORD) { OnShakeTimer(); }

// The stand-in overlay with a 50 ms timer that runs the real tick, as the
// program's own does, and the settings a load gives on this screen.
class PointerFaultTest : public overlay_test::OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    m_settings = Record();
    g_pointerFails = false;
    platform::Api().GetCursorPos = PointerUnlessFailing;
    SetTimer(OverlayWindow, 时钟1, kShakeTimerPeriodMs, ShakeTick);
  }
  void TearDown() override {
    KillTimer(OverlayWindow, 时钟1);
    OverlayTest::TearDown();
  }

  // The pointer walks seven points 300 pixels apart, a step every 20 ms
  // whatever the pace of the pumping, so every 50 ms tick, two or three
  // steps after the one before, finds it far from the anchor. (A step per
  // round of pumping let the rounds fall in step with the ticks: at 14
  // rounds a tick, as on a larger screen, a tick found the pointer where
  // the one before had, and the level wavered below the top.)
  void StrokeOnce() {
    overlay_test::g_fakeX = 200 + 300 * static_cast<LONG>(GetTickCount() / 20 % 7);
    overlay_test::g_fakeY = m_strokeY;
  }
  bool ShakeUntil(const std::function<bool()>& condition) {
    return PumpUntil([&] {
      StrokeOnce();
      return condition();
    });
  }
  static bool ShownAtTheTop() { return IsWindowVisible(OverlayWindow) && ShakeLevel.load() == kMaxShakeLevel; }
  static bool Hidden() { return MagnifierRunning.load() == 0 && !IsWindowVisible(OverlayWindow); }
  bool AtThePointer() const {
    const RECT r = OverlayRect();
    return r.left == overlay_test::g_fakeX + 1 && r.top == overlay_test::g_fakeY + 1;
  }

  LONG m_strokeY = 500;
};

TEST_F(PointerFaultTest, UnreadablePointerStopsTheMagnifierUntilItCanBeReadAgain) {
  ASSERT_TRUE(ShakeUntil(ShownAtTheTop));
  ASSERT_TRUE(PumpUntil([&] { return AtThePointer(); }));

  // Reads fail while the hand goes on shaking, lower down the screen. Each
  // tick takes the previous sample again, so the level falls and the overlay
  // hides; until then it stays on the row of the last pointer it could read.
  const LONG lastReadTop = m_strokeY + 1;
  g_pointerFails = true;
  m_strokeY = 900;
  LONG strayTop = lastReadTop;
  EXPECT_TRUE(PumpUntil([&] {
    StrokeOnce();
    if (OverlayRect().top != lastReadTop) strayTop = OverlayRect().top;
    return Hidden();
  }));
  EXPECT_EQ(strayTop, lastReadTop) << "the overlay moved without a pointer read";
  EXPECT_LT(ShakeLevel.load(), m_settings.Sensitivity);

  // Reads succeed again: a shake shows the overlay, and it follows the pointer.
  g_pointerFails = false;
  EXPECT_TRUE(ShakeUntil(ShownAtTheTop));
  EXPECT_TRUE(PumpUntil([&] { return AtThePointer(); }));
  EXPECT_TRUE(PumpUntil(Hidden));
}

}  // namespace
