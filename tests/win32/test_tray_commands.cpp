// The tray menu's commands as OverlayWindow hands them on (WM_COMMAND after
// the menu has closed goes to OnTrayCommand), run in this process against the
// stand-in for the program's main windows: "设置" opens the settings window
// modally, "帮助" and "关于" show their boxes task-modal, each returns once
// its window has closed; "退出" removes the icon and ends the process with
// exit code 0, so it runs in a child copy. And who has the keyboard once a
// command chosen from the menu has run, beside real windows of another
// program (child copies). A test of a new command goes here: its window is
// looked at from a timer inside its own modal loop (modal_loop.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "settings/settings_window.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/child_process.h"
#include "tests/win32/child_windows.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/modal_loop.h"
#include "tests/win32/settings_test_support.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"
#include "tray/tray_texts.h"

namespace {

using test_support::kMessageBoxLoop;
using test_support::kSettingsWindowLoop;
using test_support::RunInsideModalLoop;

// A folder of the program's own, so that nothing a command saves lands
// beside the test exe, and the stand-in for the program's main windows.
using TrayCommandTest = settings_test::ProgramWindowsTest;

TEST_F(TrayCommandTest, SettingsOpensTheSettingsWindowModallyFilledFromSettingsAndReturnsOnceItHasClosed) {
  const SettingsRecord before = test_support::Record().AutoStart(1).XTriggerDistance(300).YTriggerDistance(200);
  m_record = before;
  bool handled = false;
  RunInsideModalLoop([&] { handled = OnTrayCommand(TrayCommandId(TrayCommand::Settings)); },
                     [] {
                       ASSERT_NE(SettingsWindow, nullptr);
                       EXPECT_EQ(GetWindow(SettingsWindow, GW_OWNER), HiddenOwnerWindow);
                       EXPECT_FALSE(IsWindowEnabled(OverlayWindow)) << "the window is not modal";
                       EXPECT_EQ(IsDlgButtonChecked(SettingsWindow, static_cast<int>(SettingsControl::选择框自动启动)),
                                 static_cast<UINT>(BST_CHECKED));
                       HWND x = GetDlgItem(SettingsWindow, static_cast<int>(SettingsControl::滑块条触发x));
                       EXPECT_EQ(SendMessageA(x, TBM_GETPOS, 0, 0), 300);
                       PostMessageA(SettingsWindow, WM_CLOSE, 0, 0);
                     },
                     kSettingsWindowLoop);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(handled);
  EXPECT_EQ(SettingsWindow, nullptr);
  EXPECT_TRUE(IsWindowEnabled(OverlayWindow));
  // Closed otherwise than with 确定: Settings as it was.
  EXPECT_TRUE(test_support::SameSettings(m_record, before));
}

struct BoxCommand {
  const char* name;
  UINT command;
  const char* caption;
  const char* text;
};

// clang-format off
const BoxCommand kBoxCommands[] = {
    {"帮助", TrayCommandId(TrayCommand::Help),  "帮助", kHelpText},
    {"关于", TrayCommandId(TrayCommand::About), "关于", kAboutText},
};
// clang-format on

TEST_F(TrayCommandTest, HelpAndAboutShowTheirTaskModalBoxAndReturnOnceItIsAnswered) {
  for (const BoxCommand& c : kBoxCommands) {
    SCOPED_TRACE(c.name);
    bool handled = false;
    RunInsideModalLoop([&] { handled = OnTrayCommand(c.command); },
                       [&] {
                         HWND box = kMessageBoxLoop.find();
                         const test_support::BoxLook look = test_support::LookOf(box);
                         EXPECT_EQ(look.caption, c.caption);
                         EXPECT_EQ(look.text, c.text);
                         EXPECT_EQ(look.buttons, std::vector<std::string>{"确定"});
                         EXPECT_FALSE(look.hasIcon);
                         EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
                         // Task-modal without an owner: the program's windows wait for the box.
                         EXPECT_FALSE(IsWindowEnabled(OverlayWindow));
                         PostMessageA(box, WM_COMMAND, IDOK, 0);
                       },
                       kMessageBoxLoop);
    EXPECT_TRUE(handled);
    EXPECT_EQ(kMessageBoxLoop.find(), nullptr) << "the box is still there";
    EXPECT_TRUE(IsWindowEnabled(OverlayWindow));
    EXPECT_EQ(SettingsWindow, nullptr);
  }
}

// --- who has the keyboard after a command chosen from the menu -----------------

// A window of another program: the user's editor, or any window the user may
// choose. A top-level window of a child copy, which takes the foreground
// when told to, as the user's click gives it one (Wine lets any process take
// it; Windows lets the process that received the click).
constexpr const char* kOtherProgramClass = "QfTestOtherProgram";
constexpr const char* kLeftVariable = "QF_WINDOW_LEFT";
constexpr UINT kTakeTheForeground = WM_APP + 1;

LRESULT CALLBACK OtherProgramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kTakeTheForeground:
      SetForegroundWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

QF_CHILD_ROLE(OtherProgramsWindow) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = OtherProgramProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kOtherProgramClass;
  RegisterClassA(&windowClass);
  const int left = std::atoi(test_support::EnvironmentValue(kLeftVariable).c_str());
  // Clear of the settings window and the box, which open in the middle;
  // shown without taking the foreground, which it takes only when told.
  HWND window = CreateWindowExA(0, kOtherProgramClass, "another program", WS_OVERLAPPEDWINDOW, left, 40, 300, 150,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

// The window of a child copy running OtherProgramsWindow, once it shows.
HWND OtherProgramsWindowOf(const test_support::ChildProcess& child) {
  HWND window = nullptr;
  test_support::PumpUntil([&] {
    const std::vector<HWND> windows = test_support::WindowsOfProcess(child.Pid(), kOtherProgramClass);
    window = windows.empty() ? nullptr : windows.front();
    return window != nullptr && IsWindowVisible(window);
  });
  return window;
}

// What the test's menu chooses, and the notes that have come back.
UINT g_chosenCommand = 0;
int g_notes = 0;
std::vector<HWND> g_givenBackTo;

constexpr UINT_PTR kChooseTimer = 78;

// OverlayWindow's procedure here: the menu's entry is chosen from a timer
// inside the menu's own loop, as a click on it would (the WM_COMMAND posted,
// the menu ended); the foreground's messages go where the program's own
// procedure sends them (app/overlay_window_win.cpp).
LRESULT CALLBACK ChoosingOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      SetTimer(window, kChooseTimer, 20, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam != kChooseTimer) break;
      KillTimer(window, kChooseTimer);
      PostMessageA(window, WM_COMMAND, g_chosenCommand, 0);
      EndMenu();
      return 0;
    case WM_ACTIVATEAPP:
      if (wParam == FALSE) OnProgramDeactivated();
      break;
    case kForegroundLeftNote:
      ++g_notes;
      OnForegroundLeftNote(wParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL WINAPI RecordGiveBack(HWND window) {
  g_givenBackTo.push_back(window);
  return platform::RealApi().SetForegroundWindow(window);
}

// The user's editor in front, another program's window above it in the
// z-order but not active (the next window the system hands the foreground
// to when a window of ours closes), and the stand-in for the program's
// windows with the procedure above. Whether the program's give-back asks
// for the foreground at all is recorded through the seam: on Windows a call
// that the foreground lock refuses flashes a taskbar button, which Wine
// does not show.
class GiveBackTest : public settings_test::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(m_main.Build(&m_record, ChoosingOverlayProc));
    ASSERT_TRUE(m_editorCopy.Started() && m_otherCopy.Started());
    m_editor = OtherProgramsWindowOf(m_editorCopy);
    m_other = OtherProgramsWindowOf(m_otherCopy);
    ASSERT_NE(m_editor, nullptr);
    ASSERT_NE(m_other, nullptr);
    platform::Api().SetForegroundWindow = RecordGiveBack;
  }
  void TearDown() override {
    m_main.PutBack();
    ProgramFolderTest::TearDown();
  }

  // The user types in the editor; the other window lies above it.
  void TypeInTheEditor() {
    PostMessageA(m_editor, kTakeTheForeground, 0, 0);
    ASSERT_TRUE(test_support::PumpUntil([&] { return GetForegroundWindow() == m_editor; }));
    ASSERT_TRUE(SetWindowPos(m_other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    ASSERT_EQ(GetForegroundWindow(), m_editor);
  }

  // The user clicks the other window while the command's window is open,
  // and goes on once the program has heard of it (a program that does not
  // hear of it fails where it gives the foreground back).
  void ChooseTheOtherWindow() {
    const int notes = g_notes;
    PostMessageA(m_other, kTakeTheForeground, 0, 0);
    ASSERT_TRUE(test_support::PumpUntil([&] { return GetForegroundWindow() == m_other; }))
        << "the foreground is " << ClassOf(GetForegroundWindow());
    test_support::PumpUntil([&] { return g_notes > notes; }, 5000);
  }

  // Inside the settings window's loop: the menu opened from the icon again,
  // 帮助 chosen, and its box answered from a timer in the box's own loop.
  static void RunHelpFromTheMenuAgain() {
    g_chosenCommand = TrayCommandId(TrayCommand::Help);
    ShowTrayMenu();
    MSG chosen{};
    ASSERT_TRUE(PeekMessageA(&chosen, OverlayWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "nothing was chosen";
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerTheBoxOnceItShows);
    OnTrayCommand(LOWORD(chosen.wParam));
    KillTimer(nullptr, timer);
  }
  static void CALLBACK AnswerTheBoxOnceItShows(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = kMessageBoxLoop.find()) PostMessageA(box, WM_COMMAND, IDOK, 0);
  }

  static std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
  }

  test_support::MainWindowStandIn m_main;
  test_support::ChildProcess m_editorCopy{"OtherProgramsWindow", {{kLeftVariable, "40"}}};
  test_support::ChildProcess m_otherCopy{"OtherProgramsWindow", {{kLeftVariable, "380"}}};
  HWND m_editor = nullptr;
  HWND m_other = nullptr;
};

// The window a command opens, and how it is closed as the user closes it.
struct CommandWindow {
  const char* name;
  TrayCommand command;
  const test_support::ModalWindow* modal;
  void (*close)(HWND window);
};

void AnswerTheBox(HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }
void CloseTheWindow(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

const CommandWindow kHelpBox{"帮助", TrayCommand::Help, &kMessageBoxLoop, AnswerTheBox};
const CommandWindow kSettingsWindow{"设置", TrayCommand::Settings, &kSettingsWindowLoop, CloseTheWindow};

// What the user does while the command's window is open.
enum class Meanwhile {
  StaysWithIt,           // and closes it
  ChoosesAnotherWindow,  // and the window is closed behind it (from its taskbar button, say)
  ComesBackToCloseIt,    // after choosing another window
  // The settings window's: opens the menu from the icon again, chooses 帮助
  // and answers its box, then closes the settings window.
  RunsHelpInsideIt,
};

struct GiveBackCase {
  const char* what;
  const CommandWindow* window;
  Meanwhile meanwhile;
  bool editorGetsItBack;  // otherwise the other window has it, and the program asked for nothing
};

// clang-format off
const GiveBackCase kGiveBackCases[] = {
    {"the box answered: the editor, not the window above it", &kHelpBox, Meanwhile::StaysWithIt, true},
    {"the settings window closed: the editor", &kSettingsWindow, Meanwhile::StaysWithIt, true},
    {"another window chosen, the box closed behind it", &kHelpBox, Meanwhile::ChoosesAnotherWindow, false},
    {"another window chosen, the settings window closed behind it", &kSettingsWindow,
     Meanwhile::ChoosesAnotherWindow, false},
    // The system hands the foreground down the z-order: to the window the
    // user was in last.
    {"another window chosen, then the box answered", &kHelpBox, Meanwhile::ComesBackToCloseIt, false},
    // Each command has its own give-back: that of 帮助 is not the settings
    // window's.
    {"帮助 from the menu again inside the settings window, then the window closed: the editor", &kSettingsWindow,
     Meanwhile::RunsHelpInsideIt, true},
};
// clang-format on

TEST_F(GiveBackTest, TheWindowTheUserTypedInGetsTheKeyboardBackUnlessTheUserChoseAnotherMeanwhile) {
  for (const GiveBackCase& c : kGiveBackCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(TypeInTheEditor());
    g_chosenCommand = TrayCommandId(c.window->command);
    ShowTrayMenu();
    MSG chosen{};
    ASSERT_TRUE(PeekMessageA(&chosen, OverlayWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "nothing was chosen";
    g_givenBackTo.clear();
    RunInsideModalLoop(
        [&] { OnTrayCommand(LOWORD(chosen.wParam)); },
        [&] {
          HWND window = c.window->modal->find();
          ASSERT_TRUE(test_support::PumpUntil([&] { return GetForegroundWindow() == window; }))
              << c.window->name << " did not take the foreground";
          if (c.meanwhile == Meanwhile::ChoosesAnotherWindow || c.meanwhile == Meanwhile::ComesBackToCloseIt) {
            ASSERT_NO_FATAL_FAILURE(ChooseTheOtherWindow());
          }
          if (c.meanwhile == Meanwhile::RunsHelpInsideIt) {
            ASSERT_NO_FATAL_FAILURE(RunHelpFromTheMenuAgain());
          }
          if (c.meanwhile == Meanwhile::ComesBackToCloseIt) {
            SetForegroundWindow(window);
            ASSERT_TRUE(test_support::PumpUntil([&] { return GetForegroundWindow() == window; }));
          }
          c.window->close(window);
        },
        *c.window->modal);
    if (HasFatalFailure()) return;
    // Another process's window comes to the front a moment after the call.
    HWND expected = c.editorGetsItBack ? m_editor : m_other;
    HWND foreground = nullptr;
    EXPECT_TRUE(test_support::PumpUntil([&] { return (foreground = GetForegroundWindow()) == expected; }))
        << "the foreground is " << ClassOf(foreground) << " " << foreground << ", the editor " << m_editor
        << ", the other window " << m_other;
    // Where the command's own give-back asked for it, last (none: nowhere).
    EXPECT_EQ(g_givenBackTo.empty() ? nullptr : g_givenBackTo.back(), c.editorGetsItBack ? m_editor : nullptr);
    if (!c.editorGetsItBack) {
      EXPECT_TRUE(g_givenBackTo.empty()) << "the program asked for the foreground";
    }
  }
}

// --- "退出", in a child copy ---------------------------------------------------

// How the child ends besides EndProgram's 0 (and kChildRoleReturned when
// OnTrayCommand came back).
constexpr UINT kNoIconBefore = 3;
constexpr UINT kIconLeftAtTheEnd = 4;

// An exit step: by the time EndProgram runs it, the icon must be gone.
void EndUnlessTheIconIsGone() {
  if (test_support::ShellHoldsIcon(OverlayWindow)) ExitProcess(kIconLeftAtTheEnd);
}

QF_CHILD_ROLE(ExitFromTheTrayMenu) {
  SettingsRecord settings = test_support::Record();
  test_support::MainWindowStandIn main;
  main.Build(&settings);
  if (!OverlayWindow) return;
  main.InstallOverlayProc();
  ShowTrayIcon();
  if (!test_support::ShellHoldsIcon(OverlayWindow)) ExitProcess(kNoIconBefore);
  AddExitStep(EndUnlessTheIconIsGone);
  OnTrayCommand(TrayCommandId(TrayCommand::Exit));
}

TEST(TrayExitCommand, RemovesTheIconAndEndsTheProcessWithExitCode0) {
  test_support::ChildProcess child("ExitFromTheTrayMenu");
  ASSERT_TRUE(child.Started());
  DWORD code = 1234;
  ASSERT_TRUE(child.Ended(&code, 60000)) << "the child runs on";
  EXPECT_NE(code, test_support::kChildRoleReturned) << "退出 returned";
  EXPECT_NE(code, kNoIconBefore) << "the shell did not take the icon";
  EXPECT_NE(code, kIconLeftAtTheEnd) << "the icon was still there as the program ended";
  EXPECT_EQ(code, 0u);
}

}  // namespace
