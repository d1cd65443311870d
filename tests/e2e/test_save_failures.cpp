// A 确定 that cannot write the INI, as a user meets it: the INI held open
// without sharing by another program (here the driver), or its name taken
// by a directory. The settings window opened from the tray, a slider moved,
// 确定: a message box in the program's own name says what was not saved and
// where; the new values hold for the run; after the driver lets go and the
// program starts again, the INI holds what it held before. So too 恢复默认
// on an INI that 确定 may not replace (read-only, or held open): told, and
// the INI keeps its bytes and its attributes.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/bench_requests.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kCaption = "Quillfinch";

struct UnwritableIni {
  const char* name;
  bool directory;  // a directory of the INI's name, else the INI held open
};

void PrintTo(const UnwritableIni& ini, std::ostream* out) { *out << ini.name; }

const UnwritableIni kUnwritableInis[] = {{"HeldOpen", false}, {"Directory", true}};

class UnwritableIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    ASSERT_TRUE(e2e::WaitForClearedNotificationArea()) << "no taskbar, or another program's icon is in the tray";
  }
  void TearDown() override {
    if (m_held != INVALID_HANDLE_VALUE) CloseHandle(m_held);
    e2e::DeleteRunValue();
    e2e::ParkPointer();
  }

  // Starts the copy and waits for its icon; no first-run window, no box on
  // the way.
  void StartUntilTheIcon(e2e::ProgramUnderTest& program) {
    ASSERT_TRUE(program.Start());
    HWND overlay = program.WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    bool shown = false;
    ASSERT_TRUE(e2e::WaitFor([&] {
      shown = shown || e2e::VisibleSettingsWindow(program) || e2e::FindMessageBox(program.Pid(), kCaption).window;
      return e2e::TrayIconShown(overlay) || !program.Running();
    }));
    ASSERT_TRUE(program.Running());
    EXPECT_FALSE(shown) << "the start showed a window of its own";
    ASSERT_TRUE(e2e::WaitForTrayIconCount(1));
    m_icon = e2e::TrayIconsDrawn().front();
  }

  // Ends the copy as closing its window does.
  static void Close(e2e::ProgramUnderTest& program) {
    ASSERT_TRUE(PostMessageA(program.FindWindowOfClass(kOverlayClass), WM_CLOSE, 0, 0));
    DWORD code = 1234;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
  }

  RECT m_icon{};
  HANDLE m_held = INVALID_HANDLE_VALUE;
};

class SaveFailureE2E : public UnwritableIniTest, public ::testing::WithParamInterface<UnwritableIni> {};

TEST_P(SaveFailureE2E, OkThatCannotWriteTheIniSaysSoAndTheIniKeepsWhatItHeld) {
  const UnwritableIni& ini = GetParam();
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  std::string before;
  if (ini.directory) {
    ASSERT_TRUE(CreateDirectoryA(program.IniPath().c_str(), nullptr));
  } else {
    program.WriteIni(e2e::IniText(0, 300, 150));
    before = e2e::ReadFileBytes(program.IniPath());
    ASSERT_FALSE(before.empty());
  }
  ASSERT_NO_FATAL_FAILURE(StartUntilTheIcon(program));
  // Another program that opens the file without sharing, as an editor or a
  // backup tool may.
  if (!ini.directory) {
    m_held = CreateFileA(program.IniPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(m_held, INVALID_HANDLE_VALUE);
  }

  HWND settings = e2e::OpenSettingsFromTray(program, m_icon);
  ASSERT_NE(settings, nullptr);
  const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
  ASSERT_EQ(sliders.size(), 2u);
  const int moved = e2e::PageSlider(sliders[0], 1);
  const std::string movedLabel = std::to_string(moved) + " 像素";
  ASSERT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离x)), movedLabel);
  // Posted: the box stands inside the click's handling.
  ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));

  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(program.Pid(), kCaption);
  ASSERT_NE(box.window, nullptr) << "确定 lost the settings without a word";
  EXPECT_NE(box.text.find("设置没有保存到配置文件"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(program.IniPath()), std::string::npos) << "where: " << box.text;
  EXPECT_NE(box.text.find("您可以写入的文件夹"), std::string::npos) << "what to do: " << box.text;
  EXPECT_EQ(box.buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(box.hasIcon);
  EXPECT_TRUE(IsWindowVisible(settings)) << "the window went before the box";
  // Task-modal: nothing of the program answers the user while it stands, or
  // a second 确定 would give a second box.
  EXPECT_FALSE(IsWindowEnabled(settings)) << "the settings window can be used while the box stands";
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); }));
  EXPECT_EQ(e2e::FindMessageBox(program.Pid(), kCaption).window, nullptr) << "told twice";

  // The values hold for the run.
  settings = e2e::OpenSettingsFromTray(program, m_icon);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离x)), movedLabel);
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  EXPECT_EQ(e2e::FindMessageBox(program.Pid(), kCaption).window, nullptr);

  if (m_held != INVALID_HANDLE_VALUE) {
    CloseHandle(m_held);
    m_held = INVALID_HANDLE_VALUE;
  }
  ASSERT_NO_FATAL_FAILURE(Close(program));
  // The next start reads what the file held: 300, or the screen's default
  // where a directory has the INI's name.
  ASSERT_NO_FATAL_FAILURE(StartUntilTheIcon(program));
  settings = e2e::OpenSettingsFromTray(program, m_icon);
  ASSERT_NE(settings, nullptr);
  const int held = ini.directory ? e2e::DefaultXTrigger() : 300;
  EXPECT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离x)),
            std::to_string(held) + " 像素");
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  ASSERT_NO_FATAL_FAILURE(Close(program));

  if (ini.directory) {
    const DWORD attributes = GetFileAttributesA(program.IniPath().c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const std::vector<std::string> entries = e2e::FolderEntries(program.IniPath());
    EXPECT_TRUE(entries.empty()) << "written into the directory: " << entries.front();
  } else {
    EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), before) << "the INI was changed";
  }
}

INSTANTIATE_TEST_SUITE_P(UnwritableIni, SaveFailureE2E, ::testing::ValuesIn(kUnwritableInis),
                         [](const ::testing::TestParamInfo<UnwritableIni>& info) {
                           return std::string(info.param.name);
                         });

struct UnreplaceableIni {
  const char* name;
  bool readOnly;  // else held open without sharing
};

void PrintTo(const UnreplaceableIni& ini, std::ostream* out) { *out << ini.name; }

const UnreplaceableIni kUnreplaceableInis[] = {{"ReadOnly", true}, {"HeldOpen", false}};

class RestoreDefaultsFailureE2E : public UnwritableIniTest, public ::testing::WithParamInterface<UnreplaceableIni> {};

TEST_P(RestoreDefaultsFailureE2E, RestoringTheDefaultsOverAnIniOkMayNotReplaceSaysSoAndKeepsIt) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  program.WriteIni(e2e::IniText(0, 300, 150));
  if (GetParam().readOnly) {
    ASSERT_TRUE(SetFileAttributesA(program.IniPath().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  }
  const std::string before = e2e::ReadFileBytes(program.IniPath());
  const DWORD attributes = GetFileAttributesA(program.IniPath().c_str());
  ASSERT_NO_FATAL_FAILURE(StartUntilTheIcon(program));
  if (!GetParam().readOnly) {
    m_held = CreateFileA(program.IniPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(m_held, INVALID_HANDLE_VALUE);
  }

  HWND settings = e2e::OpenSettingsFromTray(program, m_icon);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "恢复默认"), BM_CLICK, 0, 0));
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(program.Pid(), kCaption);
  ASSERT_NE(box.window, nullptr) << "恢复默认 replaced the INI, or lost the defaults, without a word";
  EXPECT_NE(box.text.find("设置没有保存到配置文件"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(program.IniPath()), std::string::npos) << "where: " << box.text;
  e2e::PressOk(box.window);
  // The window stays, showing the defaults, which hold for the run.
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::FindMessageBox(program.Pid(), kCaption).window == nullptr; }));
  ASSERT_TRUE(IsWindow(settings));
  EXPECT_EQ(e2e::WindowText(e2e::SettingsControlOf(settings, SettingsControl::标签距离x)),
            std::to_string(e2e::DefaultXTrigger()) + " 像素");
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  if (m_held != INVALID_HANDLE_VALUE) {
    CloseHandle(m_held);
    m_held = INVALID_HANDLE_VALUE;
  }
  EXPECT_EQ(e2e::ReadFileBytes(program.IniPath()), before) << "the INI was changed";
  EXPECT_EQ(GetFileAttributesA(program.IniPath().c_str()), attributes) << "the INI's attributes were changed";
  EXPECT_FALSE(e2e::FileExists(program.Folder() + "\\Quillfinch.in~")) << "the save's copy stayed";
  ASSERT_NO_FATAL_FAILURE(Close(program));
}

INSTANTIATE_TEST_SUITE_P(UnreplaceableIni, RestoreDefaultsFailureE2E, ::testing::ValuesIn(kUnreplaceableInis),
                         [](const ::testing::TestParamInfo<UnreplaceableIni>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
