// The settings file and the Run registration as a user meets them: a first
// start writes the INI beside the exe, every start brings the Run value in
// line with AutoStart in the file, and 确定 in a hand-edited file changes
// only the three values.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"

namespace {

// A first start opens the settings window; closing it lets start-up go on.
void CloseSettingsWindows(const e2e::ProgramUnderTest& program) {
  for (HWND window : e2e::TopLevelWindowsOf(program.Pid(), kSettingsWindowClass)) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

// Ends the program the way closing its window does; exit code 0.
void CloseProgram(const e2e::ProgramUnderTest& program) {
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  ASSERT_TRUE(e2e::WaitFor([&] {
    CloseSettingsWindows(program);
    return !program.Running();
  }));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

class SettingsFileE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }
};

TEST_F(SettingsFileE2eTest, FirstStartWritesTheIniBesideTheExe) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_FALSE(e2e::FileExists(program.IniPath()));
  ASSERT_TRUE(program.Start());

  const std::string x = "XTriggerDistance=" + std::to_string(e2e::DefaultXTrigger());
  const std::string y = "YTriggerDistance=" + std::to_string(e2e::DefaultYTrigger());
  std::string ini;
  EXPECT_TRUE(e2e::WaitFor([&] {
    CloseSettingsWindows(program);
    ini = e2e::ReadFileBytes(program.IniPath());
    return e2e::HasIniLine(ini, "[Setting]") && e2e::HasIniLine(ini, "AutoStart=0") && e2e::HasIniLine(ini, x) &&
           e2e::HasIniLine(ini, y);
  })) << e2e::ReadFileBytes(program.IniPath());
  // The commented default text is in place: four comment lines.
  int comments = 0;
  for (const auto& line : e2e::NonBlankLines(ini)) comments += line[0] == ';' ? 1 : 0;
  EXPECT_EQ(comments, 4);
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(e2e::ReadRunValue().present);

  ASSERT_NO_FATAL_FAILURE(CloseProgram(program));
}

TEST_F(SettingsFileE2eTest, EachStartMakesTheRunValueFollowTheFile) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  const std::string registered = "\"" + program.ExePath() + "\"" + std::string(1, '\0');

  const std::string on = e2e::DefaultIniText(1);
  program.WriteIni(on);
  ASSERT_TRUE(program.Start());
  e2e::RunValue run;
  EXPECT_TRUE(e2e::WaitFor([&] { return (run = e2e::ReadRunValue()).present && run.data == registered; }))
      << "Run value: " << run.data;
  EXPECT_EQ(run.type, static_cast<DWORD>(REG_SZ));
  ASSERT_NO_FATAL_FAILURE(CloseProgram(program));
  EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), on) << "an existing file is not rewritten";

  const std::string off = e2e::DefaultIniText(0);
  program.WriteIni(off);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(e2e::WaitFor([&] { return !e2e::ReadRunValue().present; }));
  ASSERT_NO_FATAL_FAILURE(CloseProgram(program));
  EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), off);
}

TEST_F(SettingsFileE2eTest, OkInAHandEditedFileChangesOnlyTheThreeValues) {
  // Other sections (one with keys of the same names), other keys, comments
  // of both kinds, and the three keys out of their usual order.
  const std::vector<std::string> original = {
      "; kept by hand, do not lose",
      "[Other]",
      "AutoStart=7",
      "Name=keep me",
      "[Setting]",
      "; my own note about the distances",
      "YTriggerDistance=120",
      "Colour=blue",
      "# not a key for the program",
      "AutoStart=0",
      "XTriggerDistance=250",
      "Extra=1",
      "[Zeta]",
      "XTriggerDistance=999",
  };
  std::string text;
  for (const std::string& line : original) text += line + "\r\n";
  text += "\r\n";  // a blank line, which Wine's profile writer may drop
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, text);
  ASSERT_NE(overlay, nullptr);

  HWND settings = e2e::OpenSettingsByCommand(program, overlay);
  ASSERT_NE(settings, nullptr);
  HWND autoStart = e2e::ChildOf(settings, "Button", "开机自动启动（可能需要管理员身份设置）");
  ASSERT_NE(autoStart, nullptr);
  const auto sliders = e2e::VisibleSliders(settings);
  ASSERT_EQ(sliders.size(), 2u);
  SendMessageA(autoStart, BM_CLICK, 0, 0);
  const int x = e2e::PageSlider(sliders[0], 3);
  const int y = e2e::PageSlider(sliders[1], -2);
  ASSERT_NE(x, 250);
  ASSERT_NE(y, 120);
  ASSERT_TRUE(e2e::PressSettingsOk(settings));

  std::vector<std::string> expected = original;
  expected[6] = "YTriggerDistance=" + std::to_string(y);
  expected[9] = "AutoStart=1";
  expected[10] = "XTriggerDistance=" + std::to_string(x);
  EXPECT_EQ(e2e::NonBlankLines(e2e::ReadFileBytes(program.IniPath())), expected);
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(program, overlay));
}

}  // namespace
