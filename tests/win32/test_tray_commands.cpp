// The tray menu's commands as OverlayWindow hands them on (WM_COMMAND after
// the menu has closed goes to OnTrayCommand), run in this process against the
// stand-in for the program's main windows: "设置" opens the settings window
// modally, "帮助" and "关于" show their boxes task-modal, each returns once
// its window has closed; "退出" removes the icon and ends the process with
// exit code 0, so it runs in a child copy. A test of a new command goes here:
// its window is looked at from a timer inside its own modal loop
// (modal_loop.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/lifecycle.h"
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
  RunInsideModalLoop([&] { handled = OnTrayCommand(kTrayCommandSettings); },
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
    {"帮助", kTrayCommandHelp,  "帮助", kHelpText},
    {"关于", kTrayCommandAbout, "关于", kAboutText},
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
  OnTrayCommand(kTrayCommandExit);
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
