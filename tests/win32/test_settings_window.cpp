// The settings window inside this process: its look, how it fills from and
// writes back to Settings, its keys, the modal loop and what it leaves behind.
// Each test opens the real window with OpenSettingsWindow and acts from a
// timer that fires inside the window's own modal loop.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "settings/settings.h"
#include "settings/settings_file_win.h"
#include "settings/settings_window.h"
#include "tests/common/count_check.h"
#include "tests/common/screen.h"
#include "tests/win32/child_windows.h"
#include "tests/win32/modal_loop.h"
#include "tests/win32/settings_record.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::DefaultIniText;
using test_support::DefaultXTrigger;
using test_support::DefaultYTrigger;
using test_support::HasIniLine;
using test_support::IniText;
using test_support::ReadFileBytes;
using test_support::Record;
using test_support::SameSettings;
using test_support::SetRunValue;
using test_support::ThreadWindows;
using test_support::WriteFileBytes;

HWND Control(SettingsControl id) { return GetDlgItem(SettingsWindow, static_cast<int>(id)); }

std::string TextOf(HWND window) {
  char buf[512] = {};
  GetWindowTextA(window, buf, sizeof(buf));
  return buf;
}

int ThumbOf(SettingsControl slider) { return static_cast<int>(SendMessageA(Control(slider), TBM_GETPOS, 0, 0)); }

bool IsChecked() { return SendMessageA(Control(SettingsControl::选择框自动启动), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Click(SettingsControl button) { SendMessageA(Control(button), BM_CLICK, 0, 0); }

void PressKey(SettingsControl control, WPARAM key) {
  SendMessageA(Control(control), WM_KEYDOWN, key, 1);
  SendMessageA(Control(control), WM_KEYUP, key, 0xC0000001);
}

// A folder of its own for the INI, a local Settings record, the stand-in
// for the program's hidden owner and OverlayWindow (which keeps the run
// going, as in the program).
class SettingsWindowTest : public settings_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    // This screen's defaults, well inside the sliders' ranges, from which
    // the keys step.
    m_record = Record();
    ProgramWindowsTest::SetUp();
  }

  // Opens the window and runs the body inside its modal loop once it shows;
  // returns after the window has gone. The body closes the window itself.
  // After a body that may stop at a fatal failure, the test stops too:
  // if (HasFatalFailure()) return;
  static void OpenAndRun(std::function<void()> body) {
    test_support::RunInsideModalLoop(OpenSettingsWindow, std::move(body), test_support::kSettingsWindowLoop);
  }

  static void CloseWindow() { PostMessageA(SettingsWindow, WM_CLOSE, 0, 0); }
};

struct ControlCase {
  SettingsControl id;
  const char* className;
  RECT place;  // left, top, width, height
  std::string text;
  bool visible;
  bool tabStop;
  DWORD styleMask;
  DWORD style;
};

// The window as SetUp's record fills it: the distance labels show this
// screen's defaults.
std::vector<ControlCase> Layout() {
  const std::string x = std::to_string(DefaultXTrigger()) + " 像素";
  const std::string y = std::to_string(DefaultYTrigger()) + " 像素";
  // clang-format off
  return {
      {SettingsControl::选择框自动启动, "Button", {24, 8, 296, 32}, "开机自动启动（可能需要管理员身份设置）", true, true,
       BS_TYPEMASK | BS_MULTILINE, BS_AUTOCHECKBOX | BS_MULTILINE},
      {SettingsControl::标签4, "Static", {92, 40, 152, 24}, "以下设置值越小越容易触发", true, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_CENTER | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::标签1, "Static", {8, 74, 80, 16}, "X轴触发距离", true, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::滑块条触发x, TRACKBAR_CLASSA, {96, 72, 168, 40}, "", true, true,
       TBS_VERT | TBS_AUTOTICKS | TBS_TOP | TBS_ENABLESELRANGE | TBS_NOTICKS | WS_BORDER, TBS_AUTOTICKS | TBS_BOTTOM},
      {SettingsControl::标签距离x, "Static", {272, 74, 48, 16}, x, true, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::标签2, "Static", {8, 114, 80, 24}, "Y轴触发距离", true, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::滑块条触发y, TRACKBAR_CLASSA, {96, 111, 168, 40}, "", true, true,
       TBS_VERT | TBS_AUTOTICKS | TBS_TOP | TBS_ENABLESELRANGE | TBS_NOTICKS | WS_BORDER, TBS_AUTOTICKS | TBS_BOTTOM},
      {SettingsControl::标签距离y, "Static", {272, 114, 48, 16}, y, true, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::标签3, "Static", {8, 154, 80, 24}, "灵敏度", false, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::滑块条灵敏度, TRACKBAR_CLASSA, {96, 152, 168, 40}, "", false, false,
       TBS_VERT | TBS_AUTOTICKS | TBS_TOP | TBS_ENABLESELRANGE | TBS_NOTICKS | WS_BORDER, TBS_AUTOTICKS | TBS_BOTTOM},
      {SettingsControl::标签灵敏度, "Static", {272, 154, 48, 16}, "5 级", false, false,
       SS_TYPEMASK | SS_NOPREFIX | SS_CENTERIMAGE, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE},
      {SettingsControl::按钮恢复默认, "Button", {52, 168, 88, 24}, "恢复默认", true, true, BS_TYPEMASK | BS_CENTER,
       BS_PUSHBUTTON | BS_CENTER},
      {SettingsControl::按钮确定, "Button", {188, 168, 88, 24}, "确定", true, true, BS_TYPEMASK | BS_CENTER,
       BS_PUSHBUTTON | BS_CENTER},
  };
  // clang-format on
}

TEST_F(SettingsWindowTest, WindowAndControlsAreLaidOutAsDesigned) {
  OpenAndRun([] {
    HWND w = SettingsWindow;
    ASSERT_NE(w, nullptr);
    char className[64] = {};
    GetClassNameA(w, className, sizeof(className));
    EXPECT_STREQ(className, kSettingsWindowClass);
    EXPECT_EQ(TextOf(w), "Quillfinch - 设置");
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindow(w, GW_OWNER), HiddenOwnerWindow);

    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 342);
    EXPECT_EQ(r.bottom - r.top, 261);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 342) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 261) / 2);

    const LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    const LONG exStyle = GetWindowLongA(w, GWL_EXSTYLE);
    EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
    EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    HICON icon = reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_BIG, 0));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, 128);
    EXPECT_EQ(colour.bmHeight, 128);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), 0);

    for (const ControlCase& c : Layout()) {
      SCOPED_TRACE(TextOf(Control(c.id)) + " id " + std::to_string(static_cast<int>(c.id)));
      HWND control = Control(c.id);
      EXPECT_NE(control, nullptr);
      if (!control) continue;
      char cls[64] = {};
      GetClassNameA(control, cls, sizeof(cls));
      EXPECT_EQ(lstrcmpiA(cls, c.className), 0) << cls;
      RECT place{};
      GetWindowRect(control, &place);
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&place), 2);
      EXPECT_EQ(place.left, c.place.left);
      EXPECT_EQ(place.top, c.place.top);
      EXPECT_EQ(place.right - place.left, c.place.right);
      EXPECT_EQ(place.bottom - place.top, c.place.bottom);
      EXPECT_EQ(TextOf(control), c.text);
      EXPECT_EQ(IsWindowVisible(control) != FALSE, c.visible);
      const LONG controlStyle = GetWindowLongA(control, GWL_STYLE);
      EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, c.tabStop);
      EXPECT_EQ(static_cast<DWORD>(controlStyle) & c.styleMask, c.style);
      // Trackbars draw no text and keep no font.
      if (lstrcmpiA(c.className, TRACKBAR_CLASSA) != 0) {
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
      }
    }

    struct SliderSetting {
      SettingsControl id;
      LRESULT minimum, maximum, page, line;
    };
    const SliderSetting sliders[] = {
        {SettingsControl::滑块条触发x, 10, test_support::XSliderMaximum(), 5, 1},
        {SettingsControl::滑块条触发y, 10, test_support::YSliderMaximum(), 5, 1},
        {SettingsControl::滑块条灵敏度, 1, 10, 5, 1},
    };
    for (const SliderSetting& s : sliders) {
      HWND slider = Control(s.id);
      EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), s.minimum);
      EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), s.maximum);
      EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), s.page);
      EXPECT_EQ(SendMessageA(slider, TBM_GETLINESIZE, 0, 0), s.line);
    }

    // The focus starts on the check box; Tab walks the visible controls.
    EXPECT_EQ(GetFocus(), Control(SettingsControl::选择框自动启动));
    const SettingsControl order[] = {SettingsControl::选择框自动启动, SettingsControl::滑块条触发x,
                                     SettingsControl::滑块条触发y,    SettingsControl::按钮恢复默认,
                                     SettingsControl::按钮确定,       SettingsControl::选择框自动启动};
    for (size_t i = 0; i + 1 < sizeof(order) / sizeof(order[0]); ++i) {
      EXPECT_EQ(GetNextDlgTabItem(w, Control(order[i]), FALSE), Control(order[i + 1])) << "after tab stop " << i;
    }
    CloseWindow();
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsWindow, nullptr);
}

struct FillCase {
  const char* name;
  SettingsRecord before;
  bool checked;
  int thumbX;
  int labelX;  // the number of "<n> 像素"
  int thumbY;
  int labelY;
  SettingsRecord afterOk;
};

// The sliders reach a quarter of the screen's width and height.
std::vector<FillCase> FillCases() {
  const int defaultX = DefaultXTrigger(), defaultY = DefaultYTrigger();
  const int maxX = test_support::XSliderMaximum(), maxY = test_support::YSliderMaximum();
  return {
      {"first-run defaults", Record(), false, defaultX, defaultX, defaultY, defaultY, Record()},
      // Below the range: the thumb stops at 10 but 5 is kept; far above:
      // 32767 is kept with the thumb at the end.
      {"outside the range", Record().AutoStart(1).XTriggerDistance(5).YTriggerDistance(100000), true, 10, 5, maxY,
       32767, Record().AutoStart(1).XTriggerDistance(5).YTriggerDistance(32767)},
      // AutoStart 2 means off, and OK turns it into 0; the hidden sensitivity
      // slider gives back what it was filled with.
      {"AutoStart 2, sensitivity 7", Record().AutoStart(2).XTriggerDistance(maxX).YTriggerDistance(maxY).Sensitivity(7),
       false, maxX, maxX, maxY, maxY, Record().XTriggerDistance(maxX).YTriggerDistance(maxY).Sensitivity(7)},
      {"negative and zero", Record().XTriggerDistance(-3).YTriggerDistance(0), false, 10, 0, 10, 0,
       Record().XTriggerDistance(0).YTriggerDistance(0)},
  };
}

TEST_F(SettingsWindowTest, ShowsSettingsAndOkWritesBackTheStoredPositions) {
  for (const FillCase& c : FillCases()) {
    SCOPED_TRACE(c.name);
    m_record = c.before;
    OpenAndRun([&] {
      EXPECT_EQ(IsChecked(), c.checked);
      EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发x), c.thumbX);
      EXPECT_EQ(TextOf(Control(SettingsControl::标签距离x)), std::to_string(c.labelX) + " 像素");
      EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发y), c.thumbY);
      EXPECT_EQ(TextOf(Control(SettingsControl::标签距离y)), std::to_string(c.labelY) + " 像素");
      EXPECT_EQ(TextOf(Control(SettingsControl::标签灵敏度)), std::to_string(c.before.Sensitivity) + " 级");
      Click(SettingsControl::按钮确定);
    });
    EXPECT_EQ(SettingsWindow, nullptr);
    EXPECT_TRUE(SameSettings(m_record, c.afterOk));
  }
}

TEST_F(SettingsWindowTest, KeysAndDragStepTheSliderAndTheLabelFollows) {
  struct Step {
    WPARAM key;
    int position;
  };
  const int x = DefaultXTrigger();
  const Step steps[] = {
      {VK_RIGHT, x + 1}, {VK_RIGHT, x + 2}, {VK_NEXT, x + 7}, {VK_PRIOR, x + 2},
      {VK_LEFT, x + 1},  {VK_PRIOR, x - 4}, {VK_HOME, 10},    {VK_END, test_support::XSliderMaximum()}};
  OpenAndRun([&] {
    for (const Step& s : steps) {
      PressKey(SettingsControl::滑块条触发x, s.key);
      EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发x), s.position) << "key " << s.key;
      EXPECT_EQ(TextOf(Control(SettingsControl::标签距离x)), std::to_string(s.position) + " 像素") << "key " << s.key;
    }
    // A drag: the label follows while the button is still down.
    HWND slider = Control(SettingsControl::滑块条触发y);
    RECT thumb{};
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, y));
    const int dragged = ThumbOf(SettingsControl::滑块条触发y);
    EXPECT_GT(dragged, DefaultYTrigger());
    EXPECT_EQ(TextOf(Control(SettingsControl::标签距离y)), std::to_string(dragged) + " 像素");
    SendMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(x + 40, y));
    EXPECT_EQ(TextOf(Control(SettingsControl::标签距离y)), std::to_string(dragged) + " 像素");
    Click(SettingsControl::按钮确定);
  });
  EXPECT_EQ(m_record.XTriggerDistance, test_support::XSliderMaximum());
  EXPECT_GT(m_record.YTriggerDistance, DefaultYTrigger());
}

// A way of closing; keys go to the control that has the focus.
struct CloseWay {
  const char* name;
  std::function<void(HWND focus)> close;
};

TEST_F(SettingsWindowTest, ClosingOtherwiseThanOkTouchesNothing) {
  // The keys are posted to the control the test focused, not to GetFocus():
  // that answers only while the window is the active one, and another
  // program (the shell on a fresh desktop) may take the activation away
  // between the two calls, leaving the key for no window.
  const CloseWay ways[] = {
      {"Esc", [](HWND focus) { PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1); }},
      {"close button", [](HWND) { PostMessageA(SettingsWindow, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Alt+F4", [](HWND focus) { PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 0x20000001); }},
      {"WM_CLOSE", [](HWND) { PostMessageA(SettingsWindow, WM_CLOSE, 0, 0); }},
  };
  ASSERT_TRUE(WriteFileBytes(Ini(), DefaultIniText(0))) << Ini();
  const std::string iniBefore = ReadFileBytes(Ini());
  for (const CloseWay& way : ways) {
    SCOPED_TRACE(way.name);
    m_record = Record();
    OpenAndRun([&] {
      Click(SettingsControl::选择框自动启动);
      PressKey(SettingsControl::滑块条触发x, VK_NEXT);
      PressKey(SettingsControl::滑块条触发y, VK_LEFT);
      EXPECT_TRUE(IsChecked());
      // The focus sits on a slider, as after the user has used it.
      HWND slider = Control(SettingsControl::滑块条触发y);
      SetFocus(slider);
      way.close(slider);
    });
    EXPECT_EQ(SettingsWindow, nullptr);
    EXPECT_TRUE(SameSettings(m_record, Record()));
    EXPECT_EQ(ReadFileBytes(Ini()), iniBefore);
    EXPECT_FALSE(test_support::ReadRunValue().present);
    // The next opening starts from Settings again.
    OpenAndRun([] {
      EXPECT_FALSE(IsChecked());
      EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发x), DefaultXTrigger());
      CloseWindow();
    });
  }
}

TEST_F(SettingsWindowTest, ASecondOpeningBringsTheOpenWindowForward) {
  OpenAndRun([] {
    HWND first = SettingsWindow;
    ShowWindow(first, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(first));
    OpenSettingsWindow();  // returns at once
    EXPECT_EQ(SettingsWindow, first);
    EXPECT_FALSE(IsIconic(first));
    EXPECT_TRUE(IsWindowVisible(first));

    OpenSettingsWindow();
    EXPECT_EQ(SettingsWindow, first);
    EXPECT_EQ(GetForegroundWindow(), first);

    EXPECT_EQ(ThreadWindows(kSettingsWindowClass).size(), 1u);
    CloseWindow();
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsWindow, nullptr);
}

TEST_F(SettingsWindowTest, DisablesTheProgramsOtherWindowsWhileOpenAndGivesBackTheirState) {
  HWND alreadyDisabled = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_DISABLED, 0, 0, 10, 10,
                                         HiddenOwnerWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(IsWindowEnabled(OverlayWindow));
  OpenAndRun([&] {
    EXPECT_FALSE(IsWindowEnabled(OverlayWindow));
    EXPECT_FALSE(IsWindowEnabled(alreadyDisabled));
    EXPECT_TRUE(IsWindowEnabled(SettingsWindow));
    CloseWindow();
  });
  EXPECT_TRUE(IsWindowEnabled(OverlayWindow));
  EXPECT_FALSE(IsWindowEnabled(alreadyDisabled));
  DestroyWindow(alreadyDisabled);
}

TEST_F(SettingsWindowTest, AQuitMessageEndsTheLoopClosesTheWindowAndIsHandedOn) {
  OpenAndRun([] { PostQuitMessage(7); });
  EXPECT_EQ(SettingsWindow, nullptr);
  EXPECT_TRUE(IsWindowEnabled(OverlayWindow));
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(ProgramWindowCount(), 1);  // only the stand-in overlay is left
}

TEST_F(SettingsWindowTest, OpeningAndClosingManyTimesLeavesNothingBehind) {
  auto guiObjects = [](DWORD kind) { return GetGuiResources(GetCurrentProcess(), kind); };
  // The first opening registers the class and loads the controls' library.
  OpenAndRun(CloseWindow);
  const size_t windowsBefore = ThreadWindows().size();
  const DWORD gdiBefore = guiObjects(GR_GDIOBJECTS);
  const DWORD userBefore = guiObjects(GR_USEROBJECTS);

  std::vector<HICON> icons;
  for (int i = 0; i < 200; ++i) {
    OpenAndRun([&] {
      icons.push_back(reinterpret_cast<HICON>(SendMessageA(SettingsWindow, WM_GETICON, ICON_BIG, 0)));
      icons.push_back(reinterpret_cast<HICON>(SendMessageA(SettingsWindow, WM_GETICON, ICON_SMALL, 0)));
      CloseWindow();
    });
    ASSERT_EQ(SettingsWindow, nullptr) << "opening " << i;
  }
  EXPECT_EQ(ThreadWindows().size(), windowsBefore);
  EXPECT_EQ(ProgramWindowCount(), 1);
  ASSERT_EQ(icons.size(), 400u);
  int alive = 0;
  for (HICON icon : icons) {
    ICONINFO info{};
    if (icon && GetIconInfo(icon, &info)) {
      ++alive;
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
  }
  EXPECT_EQ(alive, 0) << "icons not destroyed with their window";
  // Where the system counts them (not under Wine), the counts must not grow
  // with the openings; a little slack for the system's own caches.
  const DWORD gdiAfter = guiObjects(GR_GDIOBJECTS);
  if (test_support::CountAnswered("GDI objects", gdiBefore, gdiAfter)) {
    EXPECT_LE(gdiAfter, gdiBefore + 10);
  }
  const DWORD userAfter = guiObjects(GR_USEROBJECTS);
  if (test_support::CountAnswered("USER objects", userBefore, userAfter)) {
    EXPECT_LE(userAfter, userBefore + 10);
  }
}

TEST_F(SettingsWindowTest, OkAppliesSyncsAutostartAndSaves) {
  ASSERT_TRUE(WriteFileBytes(Ini(), DefaultIniText(0))) << Ini();
  OpenAndRun([] {
    Click(SettingsControl::选择框自动启动);
    PressKey(SettingsControl::滑块条触发x, VK_LEFT);
    PressKey(SettingsControl::滑块条触发y, VK_NEXT);
    Click(SettingsControl::按钮确定);
    // Closing is only requested: the window goes once the click is handled.
    EXPECT_NE(SettingsWindow, nullptr);
  });
  EXPECT_EQ(SettingsWindow, nullptr);
  const SettingsRecord stepped =
      Record().AutoStart(1).XTriggerDistance(DefaultXTrigger() - 1).YTriggerDistance(DefaultYTrigger() + 5);
  EXPECT_TRUE(SameSettings(m_record, stepped));
  const std::string ini = ReadFileBytes(Ini());
  EXPECT_TRUE(HasIniLine(ini, "AutoStart=1")) << ini;
  EXPECT_TRUE(HasIniLine(ini, "XTriggerDistance=" + std::to_string(stepped.XTriggerDistance))) << ini;
  EXPECT_TRUE(HasIniLine(ini, "YTriggerDistance=" + std::to_string(stepped.YTriggerDistance))) << ini;
  const test_support::RunValue run = test_support::ReadRunValue();
  ASSERT_TRUE(run.present);
  EXPECT_EQ(run.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(run.data, Quoted() + std::string(1, '\0'));
}

TEST_F(SettingsWindowTest, RestoreDefaultsRewritesFileRegistrationAndSettingsAndStaysOpen) {
  m_record = Record().AutoStart(1).XTriggerDistance(300).YTriggerDistance(200);
  ASSERT_TRUE(WriteFileBytes(Ini(), "; kept? no: the file is made anew\r\n" + IniText(1, 300, 200))) << Ini();
  ASSERT_TRUE(SetRunValue(REG_SZ, Quoted() + std::string(1, '\0')));
  const int defaultX = DefaultXTrigger();
  const int defaultY = DefaultYTrigger();
  OpenAndRun([&] {
    ASSERT_TRUE(IsChecked());
    PressKey(SettingsControl::滑块条触发x, VK_RIGHT);
    Click(SettingsControl::按钮恢复默认);
    EXPECT_NE(SettingsWindow, nullptr);
    EXPECT_FALSE(IsChecked());
    EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发x), defaultX);
    EXPECT_EQ(TextOf(Control(SettingsControl::标签距离x)), std::to_string(defaultX) + " 像素");
    EXPECT_EQ(ThumbOf(SettingsControl::滑块条触发y), defaultY);
    EXPECT_EQ(TextOf(Control(SettingsControl::标签距离y)), std::to_string(defaultY) + " 像素");
    // Closed without OK: what the restore did stays done.
    CloseWindow();
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsWindow, nullptr);
  EXPECT_TRUE(SameSettings(m_record, Record()));
  const std::string ini = ReadFileBytes(Ini());
  EXPECT_EQ(ini.find("kept?"), std::string::npos) << ini;
  EXPECT_TRUE(HasIniLine(ini, "AutoStart=0")) << ini;
  EXPECT_TRUE(HasIniLine(ini, "XTriggerDistance=" + std::to_string(defaultX))) << ini;
  EXPECT_TRUE(HasIniLine(ini, "YTriggerDistance=" + std::to_string(defaultY))) << ini;
  EXPECT_FALSE(test_support::ReadRunValue().present);
}

// --- a save that fails ------------------------------------------------------------

// Message boxes this thread shows while a click is handled: a timer that
// fires inside the box's own modal loop looks at each once and answers it.
struct BoxSeen {
  test_support::BoxLook look;
  bool settingsWindowBehind;
};
std::vector<BoxSeen> g_boxesSeen;
std::vector<HWND> g_boxesAnswered;

void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
  for (HWND box : ThreadWindows("#32770")) {
    if (!IsWindowVisible(box) ||
        std::find(g_boxesAnswered.begin(), g_boxesAnswered.end(), box) != g_boxesAnswered.end()) {
      continue;
    }
    g_boxesAnswered.push_back(box);
    g_boxesSeen.push_back({test_support::LookOf(box), SettingsWindow && IsWindowVisible(SettingsWindow)});
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
}

struct FailedSaveCase {
  const char* what;
  int autoStartBefore;  // in the file and the record; 1 also registers
  bool holdTheFile;     // the INI held open without sharing meanwhile
  bool refuseRegistry;
  SettingsControl button;
  bool tick;                  // the check box is clicked first
  const char* toldOf;         // a phrase of the box's text; null: no box
  const char* autoStartLine;  // in the file afterwards; null: the file as it was
  bool registeredAfter;
};

TEST_F(SettingsWindowTest, ASaveThatFailsIsToldOnceWhileTheValuesHold) {
  const std::string iniPath = Ini();
  const FailedSaveCase cases[] = {
      {"确定, all saved", 0, false, false, SettingsControl::按钮确定, true, nullptr, "AutoStart=1", true},
      // AutoStart=1 stays in the file, so the next start tries again.
      {"确定, the Run value refused", 0, false, true, SettingsControl::按钮确定, true, "开机自动启动没有设置",
       "AutoStart=1", false},
      {"确定, the Run value cannot be removed", 1, false, true, SettingsControl::按钮确定, true, "开机自动启动没有取消",
       "AutoStart=0", true},
      {"确定, the file held open", 0, true, false, SettingsControl::按钮确定, true, iniPath.c_str(), nullptr, true},
      // The old values would come back at the next start.
      {"恢复默认, the file held open", 0, true, false, SettingsControl::按钮恢复默认, false, iniPath.c_str(), nullptr,
       false},
  };
  const platform::WinApi unrefused = platform::Api();
  for (const FailedSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Api() = unrefused;
    test_support::DeleteRunValue();
    // Distances other than the defaults, which 恢复默认 brings back.
    const std::string before = IniText(c.autoStartBefore, 300, 200);
    ASSERT_TRUE(WriteFileBytes(Ini(), before)) << Ini();
    if (c.autoStartBefore == 1) {
      ASSERT_TRUE(SetRunValue(REG_SZ, Quoted() + std::string(1, '\0')));
    }
    m_record = Record().AutoStart(c.autoStartBefore).XTriggerDistance(300).YTriggerDistance(200);
    HANDLE held = c.holdTheFile ? CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE;
    if (c.holdTheFile) {
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    if (c.refuseRegistry) settings_test::RefuseRegistryWrites();
    g_boxesSeen.clear();
    g_boxesAnswered.clear();

    OpenAndRun([&] {
      if (c.tick) Click(SettingsControl::选择框自动启动);
      PressKey(SettingsControl::滑块条触发x, VK_RIGHT);
      const UINT_PTR answering = SetTimer(nullptr, 0, 50, AnswerBoxes);
      Click(c.button);
      KillTimer(nullptr, answering);
      if (SettingsWindow && c.button == SettingsControl::按钮恢复默认) CloseWindow();
    });
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    if (!c.toldOf) {
      EXPECT_TRUE(g_boxesSeen.empty()) << "told of a failure: " << g_boxesSeen.front().look.text;
    } else if (g_boxesSeen.size() != 1) {
      ADD_FAILURE() << g_boxesSeen.size() << " boxes for the click, not one";
    } else {
      const test_support::BoxLook& look = g_boxesSeen.front().look;
      EXPECT_EQ(look.caption, "Quillfinch");
      EXPECT_NE(look.text.find(c.toldOf), std::string::npos) << look.text;
      // Like every box of the program: one OK button, no icon.
      EXPECT_EQ(look.buttons, std::vector<std::string>{"确定"});
      EXPECT_FALSE(look.hasIcon);
      EXPECT_TRUE(g_boxesSeen.front().settingsWindowBehind) << "told after the window had gone";
    }
    // The values hold for the run.
    if (c.button == SettingsControl::按钮确定) {
      EXPECT_EQ(m_record.AutoStart, c.tick ? 1 - c.autoStartBefore : c.autoStartBefore);
      EXPECT_EQ(m_record.XTriggerDistance, 301);
    } else {
      EXPECT_EQ(m_record.XTriggerDistance, DefaultXTrigger());
    }
    const std::string after = ReadFileBytes(Ini());
    if (c.autoStartLine) {
      EXPECT_TRUE(HasIniLine(after, c.autoStartLine)) << after;
    } else {
      EXPECT_EQ(after, before) << "nothing half-written";
    }
    EXPECT_EQ(test_support::ReadRunValue().present, c.registeredAfter);
  }
}

}  // namespace
