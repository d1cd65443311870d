// What start-up could not save, told once: the program start runs in a
// child copy of this test exe (it ends only by its own message loop), with
// the Run key refusing writes as it does for a user without administrator
// rights (through the seam: as root here it never refuses), and its exe in
// a folder of its own, or in one that does not exist (a real fault). The
// parent watches from outside: boxes, the settings window, the tray icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "settings/settings_window.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/child_process.h"
#include "tests/win32/child_windows.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::EnvironmentValue;
using test_support::WindowsOfProcess;

constexpr const char* kExeVariable = "QF_STARTUP_SAVES_EXE";
constexpr DWORD kTimeoutMs = 60000;

// The program start as WinMain runs it, the exe at the path the parent
// gives, the Run key refusing every write.
QF_CHILD_ROLE(StartWithTheRunKeyRefused) {
  settings_test::FakeModulePath() = EnvironmentValue(kExeVariable);
  platform::Api().GetModuleFileNameA = settings_test::FakeGetModuleFileNameA;
  platform::Api().GetModuleFileNameW = settings_test::FakeGetModuleFileNameW;
  settings_test::RefuseRegistryWrites();
  RunProgram(GetModuleHandleA(nullptr));
}

enum class FirstRun { None, OkWithAutostart, CloseButton };

struct StartCase {
  const char* what;
  bool folderMissing;
  const char* ini;  // the file before the start; null: none (a first run)
  FirstRun firstRun;
  std::vector<std::string> toldOf;  // phrases of the one box; empty: no box
};

class StartupSavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    m_folder = std::string(temp) + "qf-startup-saves";
    test_support::RemoveTree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
    test_support::DeleteRunValue();
  }
  void TearDown() override {
    test_support::DeleteRunValue();
    test_support::RemoveTree(m_folder);
  }

  std::string m_folder;
};

HWND VisibleWindowOf(DWORD pid, const char* className) {
  for (HWND window : WindowsOfProcess(pid, className)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND VisibleBoxOf(DWORD pid) { return VisibleWindowOf(pid, "#32770"); }

// Polls until the condition holds or the child has ended, noting every box
// that showed meanwhile.
bool WaitNotingBoxes(const test_support::ChildProcess& child, std::vector<HWND>& boxes,
                     const std::function<bool()>& condition) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND box = VisibleBoxOf(child.Pid());
    if (box && (boxes.empty() || boxes.back() != box)) boxes.push_back(box);
    if (condition()) return true;
    if (!child.Running() || GetTickCount() - start >= kTimeoutMs) return false;
    Sleep(10);
  }
}

TEST_F(StartupSavesTest, WhatTheStartCouldNotSaveIsToldInOneBoxBeforeTheIcon) {
  const StartCase cases[] = {
      // The sync of every start is a retry, in silence: the user would hear
      // of it at every logon.
      {"an ordinary start with AutoStart=1",
       false,
       "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=300\r\nYTriggerDistance=200\r\n",
       FirstRun::None,
       {}},
      {"a first run whose 确定 ticks autostart", false, nullptr, FirstRun::OkWithAutostart, {"开机自动启动没有设置"}},
      {"a first run in a folder that does not exist, closed by its close button",
       true,
       nullptr,
       FirstRun::CloseButton,
       {"设置没有保存到配置文件", "\\missing\\Quillfinch.ini"}},
      {"a first run in a folder that does not exist, 确定 ticking autostart",
       true,
       nullptr,
       FirstRun::OkWithAutostart,
       {"设置没有保存到配置文件", "\\missing\\Quillfinch.ini", "开机自动启动没有设置"}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = m_folder + (c.folderMissing ? "\\missing" : "");
    const std::string ini = folder + "\\Quillfinch.ini";
    DeleteFileA(ini.c_str());
    if (c.ini) {
      ASSERT_TRUE(test_support::WriteFileBytes(ini, c.ini)) << ini;
    }
    const test_support::ChildProcess child("StartWithTheRunKeyRefused", {{kExeVariable, folder + "\\Quillfinch.exe"}});
    ASSERT_TRUE(child.Started());
    std::vector<HWND> boxes;

    if (c.firstRun != FirstRun::None) {
      HWND settings = nullptr;
      ASSERT_TRUE(WaitNotingBoxes(
          child, boxes, [&] { return (settings = VisibleWindowOf(child.Pid(), kSettingsWindowClass)) != nullptr; }));
      EXPECT_TRUE(boxes.empty()) << "told before the first-run window closed";
      if (c.firstRun == FirstRun::OkWithAutostart) {
        SendMessageA(GetDlgItem(settings, static_cast<int>(SettingsControl::选择框自动启动)), BM_CLICK, 0, 0);
        PostMessageA(GetDlgItem(settings, static_cast<int>(SettingsControl::按钮确定)), BM_CLICK, 0, 0);
      } else {
        PostMessageA(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }

    HWND overlay = nullptr;
    ASSERT_TRUE(WaitNotingBoxes(child, boxes, [&] {
      const auto overlays = WindowsOfProcess(child.Pid(), kOverlayClass);
      overlay = overlays.empty() ? nullptr : overlays.front();
      return overlay != nullptr;
    }));
    auto boxShowing = [&] { return !boxes.empty() && IsWindowVisible(boxes.back()); };
    ASSERT_TRUE(WaitNotingBoxes(child, boxes, [&] { return boxShowing() || test_support::ShellHoldsIcon(overlay); }));
    if (boxShowing()) {
      EXPECT_FALSE(test_support::ShellHoldsIcon(overlay)) << "the box stands before the icon is added";
      const test_support::BoxLook look = test_support::LookOf(boxes.back());
      EXPECT_EQ(look.caption, "Quillfinch");
      for (const std::string& phrase : c.toldOf) EXPECT_NE(look.text.find(phrase), std::string::npos) << look.text;
      EXPECT_EQ(look.buttons, std::vector<std::string>{"确定"});
      EXPECT_FALSE(look.hasIcon);
      PostMessageA(boxes.back(), WM_COMMAND, IDOK, 0);
    }
    EXPECT_TRUE(WaitNotingBoxes(child, boxes, [&] { return test_support::ShellHoldsIcon(overlay); }))
        << "start-up did not reach the tray icon";
    EXPECT_EQ(boxes.size(), c.toldOf.empty() ? 0u : 1u) << "one box for the start, or none";
    EXPECT_FALSE(test_support::ReadRunValue().present) << "the refused Run key was written";

    PostMessageA(overlay, WM_CLOSE, 0, 0);
    DWORD exitCode = 12345;
    ASSERT_TRUE(child.Ended(&exitCode, kTimeoutMs));
    EXPECT_EQ(exitCode, test_support::kChildRoleReturned) << "the run ended otherwise than by its message loop";
  }
}

}  // namespace
