// The exe in a folder whose name the code page cannot spell (Hangul on this
// Chinese system; a Korean user name in the Downloads path is enough): the
// first start's 确定 with autostart on keeps its settings in the INI beside
// the exe, the Run value names the exe itself, and a second start from the
// same folder finds the INI and says that the program already runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/common/wide_paths.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kGuardCaption = "友情提醒:";
constexpr const char* kGuardText = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";
const std::wstring kHangulFolder = L"\xD55C\xAE00 folder";  // 한글 folder

// Another start of the same exe, ended when the test leaves.
class AnotherStart {
 public:
  explicit AnotherStart(const std::wstring& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring commandLine = L"\"" + exe + L"\"";
    const std::wstring folder = exe.substr(0, exe.rfind(L'\\'));
    if (CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                       &m_info)) {
      CloseHandle(m_info.hThread);
    }
  }
  ~AnotherStart() {
    if (!m_info.hProcess) return;
    if (Running()) {
      TerminateProcess(m_info.hProcess, 1);
      WaitForSingleObject(m_info.hProcess, 10000);
    }
    CloseHandle(m_info.hProcess);
  }
  AnotherStart(const AnotherStart&) = delete;
  AnotherStart& operator=(const AnotherStart&) = delete;

  DWORD Pid() const { return m_info.dwProcessId; }
  bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD ExitCode() const {
    DWORD code = 1234;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION m_info{};
};

class UnspellableFolder : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }
};

TEST_F(UnspellableFolder, AFirstStartKeepsItsSettingsAndItsAutostartAndASecondStartFindsTheFirst) {
  e2e::ProgramUnderTest program(e2e::TestFolderName(), kHangulFolder);
  ASSERT_NE(GetFileAttributesW(program.WideExePath().c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(program.ExePath().find('?'), std::string::npos) << "the code page spells the folder: no test";

  ASSERT_TRUE(program.Start());
  HWND settings = e2e::WaitForSettingsWindow(program);
  ASSERT_NE(settings, nullptr) << "no first-run window";
  SendMessageA(e2e::SettingsControlOf(settings, SettingsControl::选择框自动启动), BM_CLICK, 0, 0);
  ASSERT_TRUE(e2e::IsTicked(e2e::SettingsControlOf(settings, SettingsControl::选择框自动启动)));
  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  bool told = false;
  ASSERT_TRUE(e2e::WaitFor([&] {
    told = told || e2e::FindMessageBox(program.Pid(), "Quillfinch").window != nullptr;
    return e2e::TrayIconShown(overlay) || !program.Running();
  }));
  EXPECT_FALSE(told) << "a save failed: " << e2e::FindMessageBox(program.Pid(), "Quillfinch").text;
  ASSERT_TRUE(program.Running());

  // The INI beside the exe, as the file system names it.
  const std::string ini = e2e::ReadFileBytes(program.WideIniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "AutoStart=1")) << "no INI beside the exe: " << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger()))) << ini;

  // A quoted path, with its terminating zero, that opens the exe itself.
  const e2e::RunValue value = e2e::ReadRunValue();
  ASSERT_TRUE(value.present) << "no Run value";
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  const std::string& run = value.data;
  ASSERT_GE(run.size(), 3u);
  EXPECT_EQ(run.front(), '"');
  EXPECT_EQ(run.substr(run.size() - 2), std::string("\"") + '\0');
  const std::string named = run.substr(1, run.size() - 3);
  EXPECT_EQ(named.find('?'), std::string::npos) << named;
  EXPECT_TRUE(test_support::NamesTheSameFile(named, program.WideExePath()))
      << "the Run value names another file: " << named;

  // The second start finds the INI (no first-run window) and the first copy.
  AnotherStart second(program.WideExePath());
  ASSERT_NE(second.Pid(), 0u);
  e2e::MessageBoxSeen box;
  bool firstRunWindow = false;
  ASSERT_TRUE(e2e::WaitFor([&] {
    for (HWND window : e2e::TopLevelWindowsOf(second.Pid(), kSettingsWindowClass)) {
      firstRunWindow = firstRunWindow || IsWindowVisible(window);
    }
    box = e2e::FindMessageBox(second.Pid(), kGuardCaption);
    return box.window != nullptr || !second.Running();
  }));
  EXPECT_FALSE(firstRunWindow) << "the second start did not find the INI";
  ASSERT_NE(box.window, nullptr) << "the second start did not say that the program runs";
  EXPECT_EQ(box.text, kGuardText);
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !second.Running(); }));
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_TRUE(program.Running());

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
