// The settings window of the running program, seen and driven from outside:
// the first-run window, its keys, what OK, Esc, the close button and
// "恢复默认" leave in the INI and the registry, the tray's "设置", the
// magnifier while it is open, and many openings in a row.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/shake_support.h"

namespace {

using e2e::SettingsControlOf;

// A label holds the slider position as the user reads it, a number and " 像素". The tests compare it
// beside Thumb, which asks the slider itself, so a label that stopped following its slider would
// show.
std::string LabelText(HWND window, SettingsControl label) { return e2e::WindowText(SettingsControlOf(window, label)); }

int Thumb(HWND window, SettingsControl slider) { return e2e::SliderThumb(SettingsControlOf(window, slider)); }

class SettingsWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    ASSERT_TRUE(e2e::WaitForClearedNotificationArea()) << "no taskbar, or another program's icon is in the tray";
  }
  void TearDown() override {
    e2e::DeleteRunValue();
    // Park the pointer where it opens nothing for the next test.
    e2e::ParkPointer();
  }

  // Starts a copy that already has an INI and waits for its tray icon.
  void StartWithIni(e2e::ProgramUnderTest& program, int autoStart, int x, int y) {
    // The INI has to be there before Start: without one the copy opens the first-run window and
    // holds its icon back until that closes, so the wait for the icon below would fail.
    program.WriteIni(e2e::IniText(autoStart, x, y));
    ASSERT_TRUE(program.Start());
    ASSERT_NE(program.WaitForOverlay(), nullptr);
    ASSERT_TRUE(e2e::WaitForTrayIconCount(1)) << "no tray icon";
    // Taken only after the count has reached 1, so front() has an element. OpenFromTray uses this
    // rectangle for the rest of the test.
    m_icon = e2e::TrayIconsDrawn().front();
  }

  // Starts a copy without an INI: a first run, which opens the window.
  static HWND StartFirstRun(e2e::ProgramUnderTest& program) {
    // Failure is reported as a null handle because the ASSERT macros need a function returning
    // void; the callers assert on the result.
    if (!program.Start()) return nullptr;
    return e2e::WaitForSettingsWindow(program);
  }

  // Needs m_icon from StartWithIni. Tests that begin with StartFirstRun leave it all zero and do
  // not open the window this way.
  HWND OpenFromTray(const e2e::ProgramUnderTest& program) const { return e2e::OpenSettingsFromTray(program, m_icon); }

  static void EndProgram(e2e::ProgramUnderTest& program) {
    PostMessageA(program.FindWindowOfClass(kOverlayClass), WM_CLOSE, 0, 0);
    // A value other than 0, so that an exit code that was never filled in cannot pass for a clean
    // end.
    DWORD code = 1234;
    EXPECT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
  }

  // A posted close returns before the window has handled it. Waiting until the handle is no longer
  // a window, rather than merely hidden, keeps the checks that follow from running too early.
  static bool WaitUntilClosed(HWND window) {
    return e2e::WaitFor([&] { return !IsWindow(window); });
  }

  RECT m_icon{};
};

TEST_F(SettingsWindowE2E, FirstStartShowsItBeforeTheTrayIconAndOkSavesRegistersAndAddsTheIcon) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND window = StartFirstRun(program);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(e2e::TrayIconsDrawn().empty()) << "the tray icon came before the settings window closed";
  // Modal: the program's other windows take no input while it is open.
  HWND overlay = program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowEnabled(overlay); }));

  EXPECT_EQ(e2e::WindowText(window), "Quillfinch - 设置");
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 342);
  EXPECT_EQ(r.bottom - r.top, 261);
  EXPECT_EQ(r.left, (e2e::ScreenWidth() - 342) / 2);
  EXPECT_EQ(r.top, (e2e::ScreenHeight() - 261) / 2);

  EXPECT_FALSE(e2e::IsTicked(SettingsControlOf(window, SettingsControl::选择框自动启动)));
  HWND x = SettingsControlOf(window, SettingsControl::滑块条触发x);
  HWND y = SettingsControlOf(window, SettingsControl::滑块条触发y);
  const int defaultX = e2e::DefaultXTrigger(), defaultY = e2e::DefaultYTrigger();
  EXPECT_EQ(e2e::SliderThumb(x), defaultX);
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离x), std::to_string(defaultX) + " 像素");
  EXPECT_EQ(e2e::SliderThumb(y), defaultY);
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离y), std::to_string(defaultY) + " 像素");
  EXPECT_EQ(e2e::SliderMinimum(x), 10);
  EXPECT_EQ(e2e::SliderMaximum(x), e2e::XSliderMaximum());
  EXPECT_EQ(e2e::SliderMinimum(y), 10);
  EXPECT_EQ(e2e::SliderMaximum(y), e2e::YSliderMaximum());

  // For the README: the window as a first start shows it.
  e2e::MovePointer(r.right + 40, r.bottom + 40);
  e2e::WaitUntilDrawn(window);
  EXPECT_TRUE(e2e::SaveScreenshot("settings_window"));

  // The start wrote the defaults already: values moved away from them show
  // that OK saved what the window held.
  SendMessageA(SettingsControlOf(window, SettingsControl::选择框自动启动), BM_CLICK, 0, 0);
  PostMessageA(x, WM_KEYDOWN, VK_NEXT, 1);
  PostMessageA(y, WM_KEYDOWN, VK_RIGHT, 1);
  ASSERT_TRUE(e2e::WaitFor([&] {
    return LabelText(window, SettingsControl::标签距离x) == std::to_string(defaultX + 5) + " 像素" &&
           LabelText(window, SettingsControl::标签距离y) == std::to_string(defaultY + 1) + " 像素";
  }));
  SendMessageA(SettingsControlOf(window, SettingsControl::按钮确定), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  EXPECT_TRUE(e2e::WaitForTrayIconCount(1)) << "no tray icon after OK";
  EXPECT_TRUE(IsWindowEnabled(overlay));

  const std::string ini = e2e::ReadFileBytes(program.IniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "AutoStart=1")) << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(defaultX + 5))) << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "YTriggerDistance=" + std::to_string(defaultY + 1))) << ini;
  const e2e::RunValue run = e2e::ReadRunValue();
  ASSERT_TRUE(run.present);
  // Stored with its terminating zero.
  EXPECT_EQ(std::string(run.data.c_str()), "\"" + program.ExePath() + "\"");
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, KeysMoveTheSlidersWithTheLabelAndEscSavesNothing) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND window = StartFirstRun(program);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == window; }));
  const std::string iniBefore = e2e::ReadFileBytes(program.IniPath());
  HWND x = SettingsControlOf(window, SettingsControl::滑块条触发x);
  HWND y = SettingsControlOf(window, SettingsControl::滑块条触发y);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FocusOfThreadOf(window) != nullptr; }));

  // The focus starts on the check box; Tab goes on to the X slider.
  e2e::PressKey(VK_TAB);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FocusOfThreadOf(window) == x; }));
  struct Step {
    WORD key;
    int position;
  };
  const int defaultX = e2e::DefaultXTrigger();
  const Step steps[] = {{VK_RIGHT, defaultX + 1},
                        {VK_NEXT, defaultX + 6},
                        {VK_PRIOR, defaultX + 1},
                        {VK_LEFT, defaultX},
                        {VK_LEFT, defaultX - 1}};
  for (const Step& s : steps) {
    e2e::PressKey(s.key);
    const std::string label = std::to_string(s.position) + " 像素";
    EXPECT_TRUE(e2e::WaitFor([&] { return LabelText(window, SettingsControl::标签距离x) == label; }))
        << "key " << s.key << ": " << LabelText(window, SettingsControl::标签距离x);
    EXPECT_EQ(e2e::SliderThumb(x), s.position);
  }
  e2e::PressKey(VK_TAB);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FocusOfThreadOf(window) == y; }));
  e2e::PressKey(VK_NEXT);
  const std::string pagedY = std::to_string(e2e::DefaultYTrigger() + 5) + " 像素";
  EXPECT_TRUE(e2e::WaitFor([&] { return LabelText(window, SettingsControl::标签距离y) == pagedY; }));

  e2e::PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitUntilClosed(window));
  EXPECT_TRUE(e2e::WaitForTrayIconCount(1)) << "no tray icon after Esc";
  EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), iniBefore);
  EXPECT_FALSE(e2e::ReadRunValue().present);
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, CloseButtonAfterMovingSlidersSavesNothingAndTheNextOpeningShowsTheOldValues) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_NO_FATAL_FAILURE(StartWithIni(program, 0, 300, 150));
  const std::string iniBefore = e2e::ReadFileBytes(program.IniPath());
  HWND window = OpenFromTray(program);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Thumb(window, SettingsControl::滑块条触发x), 300);
  HWND x = SettingsControlOf(window, SettingsControl::滑块条触发x);
  PostMessageA(x, WM_KEYDOWN, VK_NEXT, 1);
  SendMessageA(SettingsControlOf(window, SettingsControl::选择框自动启动), BM_CLICK, 0, 0);
  // Makes sure there is an unsaved change, 300 + 5 = 305, before the window is closed; otherwise
  // an unchanged INI would prove nothing.
  ASSERT_TRUE(e2e::WaitFor([&] { return LabelText(window, SettingsControl::标签距离x) == "305 像素"; }));

  // What the caption's close button sends.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  EXPECT_TRUE(program.Running()) << "closing the settings window must not end the program";
  EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), iniBefore);
  // The box was ticked before closing, so a close that applied the settings would have left a Run
  // value here.
  EXPECT_FALSE(e2e::ReadRunValue().present);

  // The unchanged file does not show what the running program remembers. A second opening does:
  // 305 or a ticked box here would mean the discarded values had been kept in memory.
  window = OpenFromTray(program);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Thumb(window, SettingsControl::滑块条触发x), 300);
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离x), "300 像素");
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离y), "150 像素");
  EXPECT_FALSE(e2e::IsTicked(SettingsControlOf(window, SettingsControl::选择框自动启动)));
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, RestoreDefaultsRewritesTheIniDropsTheRegistrationAndStaysOpen) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_NO_FATAL_FAILURE(StartWithIni(program, 1, 300, 150));
  ASSERT_TRUE(e2e::ReadRunValue().present) << "AutoStart=1 registers at start";
  HWND window = OpenFromTray(program);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(e2e::IsTicked(SettingsControlOf(window, SettingsControl::选择框自动启动)));

  SendMessageA(SettingsControlOf(window, SettingsControl::按钮恢复默认), BM_CLICK, 0, 0);
  EXPECT_TRUE(e2e::WaitFor([&] {
    const std::string ini = e2e::ReadFileBytes(program.IniPath());
    return e2e::HasIniLine(ini, "AutoStart=0") &&
           e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger())) &&
           e2e::HasIniLine(ini, "YTriggerDistance=" + std::to_string(e2e::DefaultYTrigger()));
  })) << e2e::ReadFileBytes(program.IniPath());
  EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "the window stays open";
  EXPECT_FALSE(e2e::ReadRunValue().present);
  EXPECT_FALSE(e2e::IsTicked(SettingsControlOf(window, SettingsControl::选择框自动启动)));
  EXPECT_EQ(Thumb(window, SettingsControl::滑块条触发x), e2e::DefaultXTrigger());
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离x), std::to_string(e2e::DefaultXTrigger()) + " 像素");
  EXPECT_EQ(LabelText(window, SettingsControl::标签距离y), std::to_string(e2e::DefaultYTrigger()) + " 像素");

  // Closed without OK: what the restore did stays done.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  const std::string ini = e2e::ReadFileBytes(program.IniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger()))) << ini;
  EXPECT_FALSE(e2e::ReadRunValue().present);
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, SettingsFromTheTrayWhileOpenBringsTheOpenWindowForward) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_NO_FATAL_FAILURE(StartWithIni(program, 0, 300, 150));
  HWND window = OpenFromTray(program);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return IsIconic(window) != FALSE; }));

  ASSERT_TRUE(e2e::ChooseFromTrayMenu(program, m_icon, TrayCommand::Settings));
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsIconic(window); })) << "the open window was not restored";
  EXPECT_EQ(e2e::TopLevelWindowsOf(program.Pid(), kSettingsWindowClass).size(), 1u);
  EXPECT_TRUE(IsWindowVisible(window));

  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, TheMagnifierShowsWhileTheFirstRunWindowIsOpen) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND window = StartFirstRun(program);
  ASSERT_NE(window, nullptr);
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  RECT r{};
  GetWindowRect(window, &r);

  // Shake over the settings window (a window of the program itself, whose
  // arrow cursor the magnifier can draw): round its four corners, so that
  // whatever two of them the 50 ms ticks see lie further apart than the
  // default trigger distances (an eighth of the screen across, a tenth down).
  // The window is 342 pixels wide whatever the screen, so the places stand
  // near its sides, to reach across the default of a screen up to 2,600
  // pixels wide.
  const std::vector<POINT> corners = {
      {r.left + 8, r.top + 40}, {r.right - 8, r.top + 40}, {r.right - 8, r.bottom - 15}, {r.left + 8, r.bottom - 15}};
  ASSERT_GT(corners[1].x - corners[0].x, e2e::DefaultXTrigger()) << "a screen too wide for a shake over the window";
  ASSERT_GT(corners[3].y - corners[0].y, e2e::DefaultYTrigger());
  bool shown = false;
  bool drawn = false;
  e2e::Shaker shake(corners);
  shake.ShakeUntil([&] {
    if (!IsWindowVisible(overlay)) return false;
    shown = true;
    RECT o{};
    GetWindowRect(overlay, &o);
    const POINT p = e2e::PointerPosition();
    if (o.left != p.x + 1 || o.top != p.y + 1) return false;
    // The arrow's outline starts at its tip, the overlay's top-left.
    const COLORREF c = e2e::ScreenPixel(o.left + 1, o.top + 2);
    drawn = GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64;
    return drawn;
  });
  EXPECT_TRUE(shown) << "the magnifier never showed";
  EXPECT_TRUE(IsWindow(window)) << "the settings window is still open";
  EXPECT_TRUE(drawn) << "no enlarged arrow at the overlay's top-left";
  e2e::MovePointer(r.left + 20, r.top + 60);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilClosed(window));
  EndProgram(program);
}

TEST_F(SettingsWindowE2E, OpeningAndClosingTwoHundredTimesLeavesNothingBehind) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_NO_FATAL_FAILURE(StartWithIni(program, 0, 300, 150));
  auto cycle = [&](int i) {
    HWND window = OpenFromTray(program);
    ASSERT_NE(window, nullptr) << "opening " << i;
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntilClosed(window)) << "opening " << i;
  };
  // The first openings load the controls and fill the system's caches.
  for (int i = 0; i < 10; ++i) {
    cycle(i);
    if (HasFatalFailure()) return;
  }
  const e2e::ProcessFigures before = e2e::FiguresOf(program.Pid());
  for (int i = 10; i < 200; ++i) {
    cycle(i);
    if (HasFatalFailure()) return;
  }
  const e2e::ProcessFigures after = e2e::FiguresOf(program.Pid());
  EXPECT_EQ(after.topLevelWindows, before.topLevelWindows);
  // Each opening makes two icons of the 128 x 128 image; 190 of them left
  // behind would be well over 10 MB.
  ASSERT_NE(before.privateBytes, 0u);
  EXPECT_LT(after.privateBytes, before.privateBytes + 4 * 1024 * 1024)
      << before.privateBytes << " -> " << after.privateBytes;
  EXPECT_TRUE(program.Running());
  EndProgram(program);
}

}  // namespace
