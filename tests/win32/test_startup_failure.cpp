// A start-up that fails: the overlay window cannot be made (forced through
// the seam, since Wine always makes it). The program start runs in a child
// copy of this test exe, because the failure ends the process.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "tests/win32/child_process.h"
#include "tests/win32/child_windows.h"

namespace {

using test_support::EnvironmentValue;

constexpr const char* kMarkerVariable = "QF_STARTUP_FAILURE_MARKER";
constexpr DWORD kChildTimeoutMs = 60000;

int g_notifyIconCalls = 0;

HWND WINAPI CreateWindowFailingForTheOverlay(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                             int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                             LPVOID parameter) {
  // A class may be passed as an atom, which is no text.
  if (HIWORD(reinterpret_cast<ULONG_PTR>(className)) != 0 && lstrcmpA(className, kOverlayClass) == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform::RealApi().CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu,
                                             instance, parameter);
}

// Counts what would reach the shell, and adds nothing there.
BOOL WINAPI CountNotifyIconCalls(DWORD, PNOTIFYICONDATAA) {
  ++g_notifyIconCalls;
  return TRUE;
}

// Runs inside EndProgram: records that the end went through it, and how
// often the notification area was asked for anything.
void WriteMarker() {
  const std::string path = EnvironmentValue(kMarkerVariable);
  const platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::string calls = std::to_string(g_notifyIconCalls);
  DWORD written = 0;
  if (file) WriteFile(file.get(), calls.data(), static_cast<DWORD>(calls.size()), &written, nullptr);
}

// The program start as WinMain runs it, with the overlay refused. Returning
// (exit code kChildRoleReturned) means start-up went on without it.
QF_CHILD_ROLE(StartupWithoutOverlay) {
  platform::Api().CreateWindowExA = CreateWindowFailingForTheOverlay;
  platform::Api().Shell_NotifyIconA = CountNotifyIconCalls;
  AddExitStep(WriteMarker);
  RunProgram(GetModuleHandleA(nullptr));
}

std::string ReadMarker(const std::string& path) {
  std::string bytes;
  const platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char buffer[64] = {};
  DWORD got = 0;
  if (file && ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr)) bytes.assign(buffer, got);
  return bytes;
}

TEST(StartupFailure, ShowsAPlainBoxAndEndsWithMinusOneWithoutAnIcon) {
  char tempFolder[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, tempFolder);
  const std::string marker = std::string(tempFolder) + "qf_startup_failure.txt";
  DeleteFileA(marker.c_str());

  const test_support::ChildProcess child("StartupWithoutOverlay", {{kMarkerVariable, marker}});
  ASSERT_TRUE(child.Started());
  HWND box = test_support::WaitForBoxOrEnd(child, kChildTimeoutMs);
  ASSERT_NE(box, nullptr) << "ended without telling the user";
  const test_support::BoxLook look = test_support::LookOf(box);
  EXPECT_EQ(look.caption, "Quillfinch");
  EXPECT_EQ(look.text, "无法创建程序窗口，程序无法启动。");
  // Like every box of the program: one OK button, no icon, task-modal.
  EXPECT_EQ(look.buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(look.hasIcon);
  EXPECT_FALSE(look.topmost);
  const auto owners = test_support::WindowsOfProcess(child.Pid(), kHiddenOwnerClass);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_FALSE(IsWindowEnabled(owners.front())) << "the box is not task-modal";
  EXPECT_TRUE(test_support::WindowsOfProcess(child.Pid(), kOverlayClass).empty());
  EXPECT_TRUE(child.Running()) << "ended before the box was dismissed";

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  DWORD exitCode = 12345;
  ASSERT_TRUE(child.Ended(&exitCode, kChildTimeoutMs));
  // ExitProcess(-1), as GetExitCodeProcess reports it.
  EXPECT_EQ(exitCode, 0xFFFFFFFFu);
  // The marker exists only when the end ran the exit steps.
  ASSERT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "did not end through EndProgram";
  EXPECT_EQ(ReadMarker(marker), "0") << "the failed start-up spoke to the notification area";
  DeleteFileA(marker.c_str());
}

}  // namespace
