// 确定 on an INI edited by hand in one of the forms the profile functions
// read (tests/data/ini-forms, which the build copies beside the driver):
// UTF-16 with a byte-order mark either way round, UTF-8 with one (also
// right before the section), UTF-8 without one, LF or CR line ends, a last
// line without a line end, a Ctrl-Z at the end, bytes the code page
// re-spells, a NUL in a comment, a key without "=". The start reads the
// file, 确定 saves with no box, the INI is what the profile functions make
// of the file when they write the same values into it in place (the driver
// has them do so into a file of its own), and the next start reads the
// value saved.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kCaption = "Quillfinch";

struct Form {
  const char* name;  // of tests/data/ini-forms/<name>.before
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

const Form kForms[] = {
    {"Utf16LeBom"},       {"Utf16BeBom"},          {"Utf8BomThenSection"},   {"Utf8BomThenComment"},
    {"Utf8BomCommentLf"}, {"Utf8NoBomChinese"},    {"GbkLastLineNoNewline"}, {"CtrlZAtEnd"},
    {"CrLineEnds"},       {"InvalidGbkInComment"}, {"LoneLeadByteLineEnd"},  {"NulByteInComment"},
    {"BareKeyNoEquals"},  {"DefaultTextGbk"},
};

int LabelValue(HWND settings, SettingsControl label) {
  return std::atoi(e2e::WindowText(e2e::SettingsControlOf(settings, label)).c_str());
}

// What the profile functions make of the text when they write the three
// values straight into it, in a file of the driver's own.
std::string WrittenInPlace(const std::string& folder, const std::string& text, int x, int y) {
  const std::string file = folder + "\\in-place.ini";
  if (!e2e::WriteFileBytes(file, text)) return std::string();
  WritePrivateProfileStringA("Setting", "AutoStart", "0", file.c_str());
  WritePrivateProfileStringA("Setting", "XTriggerDistance", std::to_string(x).c_str(), file.c_str());
  WritePrivateProfileStringA("Setting", "YTriggerDistance", std::to_string(y).c_str(), file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  return e2e::ReadFileBytes(file);
}

class HandEditedFormE2E : public soak::RunningCopyTest<Form> {};

TEST_P(HandEditedFormE2E, OkSavesAsTheProfileFunctionsWriteAndTheNextStartReadsIt) {
  const std::string before = e2e::ReadFileBytes(e2e::DriverFolder() + "\\ini-forms\\" + GetParam().name + ".before");
  ASSERT_FALSE(before.empty()) << "no form " << GetParam().name << " beside the driver";
  ASSERT_NO_FATAL_FAILURE(StartProgram(before));

  HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
  ASSERT_NE(settings, nullptr);
  const int readX = LabelValue(settings, SettingsControl::标签距离x);
  const int y = LabelValue(settings, SettingsControl::标签距离y);
  if (std::string(GetParam().name) != "BareKeyNoEquals") {
    EXPECT_EQ(readX, 99) << "the start did not read the file";
  }
  const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
  ASSERT_EQ(sliders.size(), 2u);
  const int x = e2e::PageSlider(sliders[0], 1);
  ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));
  ASSERT_TRUE(e2e::WaitFor(
      [&] { return !IsWindow(settings) || e2e::FindMessageBox(m_program.Pid(), kCaption).window != nullptr; }));
  const e2e::MessageBoxSeen box = e2e::FindMessageBox(m_program.Pid(), kCaption);
  EXPECT_EQ(box.window, nullptr) << "the save was refused: " << box.text;
  if (box.window) e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); }));

  const std::string saved = e2e::ReadFileBytes(m_program.IniPath());
  EXPECT_TRUE(saved == WrittenInPlace(m_program.Folder(), before, x, y))
      << "the INI is not what the profile functions make of it: " << saved.size() << " bytes";
  EXPECT_FALSE(e2e::FileExists(m_program.Folder() + "\\Quillfinch.in~")) << "the save's copy stayed";
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));

  m_overlay = soak::StartOnTheIniAsItIs(m_program);
  ASSERT_NE(m_overlay, nullptr);
  settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(LabelValue(settings, SettingsControl::标签距离x), x) << "the next start did not read what was saved";
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

INSTANTIATE_TEST_SUITE_P(IniForms, HandEditedFormE2E, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
