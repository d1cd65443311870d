// A second copy leaves the first copy's autostart alone: a first copy runs
// with autostart on; a second copy from another folder (a newer download,
// say), with no INI of its own or with one that says AutoStart=1, ends as a
// second copy, and the Run value stays byte for byte what the first wrote,
// at every look from its start to its end.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kGuardCaption = "友情提醒:";
constexpr const char* kGuardText = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";

struct SecondCopy {
  const char* name;
  bool withIni;  // AutoStart=1 in its INI; without one, a first run closed with 确定, autostart unticked
};

void PrintTo(const SecondCopy& copy, std::ostream* out) { *out << copy.name; }

const SecondCopy kSecondCopies[] = {{"NoIniOkUnticked", false}, {"IniWithAutoStart", true}};

class AutostartSecondCopy : public ::testing::TestWithParam<SecondCopy> {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  // Every look at the Run value while the second copy runs.
  bool Unchanged() {
    if (!(e2e::ReadRunValue() == m_first)) m_changed = true;
    return !m_changed;
  }

  e2e::RunValue m_first;
  bool m_changed = false;
};

TEST_P(AutostartSecondCopy, EndsAsASecondCopyAndTheRunValueStaysTheFirstCopys) {
  e2e::ProgramUnderTest first(e2e::TestFolderName() + "_First");
  first.WriteIni(e2e::DefaultIniText(1));
  ASSERT_TRUE(first.Start());
  HWND firstOverlay = first.WaitForOverlay();
  ASSERT_NE(firstOverlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(firstOverlay); }));
  const std::string registered = "\"" + first.ExePath() + "\"" + std::string(1, '\0');
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadRunValue().data == registered; }))
      << "the first copy did not register";
  m_first = e2e::ReadRunValue();
  ASSERT_EQ(m_first.type, static_cast<DWORD>(REG_SZ));

  const SecondCopy& copy = GetParam();
  e2e::ProgramUnderTest second(e2e::TestFolderName() + "_Second");
  if (copy.withIni) second.WriteIni(e2e::DefaultIniText(1));
  ASSERT_TRUE(second.Start());
  if (!copy.withIni) {
    HWND settings = nullptr;
    ASSERT_TRUE(e2e::WaitFor([&] {
      Unchanged();
      return (settings = e2e::VisibleSettingsWindow(second)) != nullptr;
    })) << "no first-run window";
    EXPECT_FALSE(e2e::IsTicked(e2e::SettingsControlOf(settings, SettingsControl::选择框自动启动)));
    ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));
  }
  e2e::MessageBoxSeen box;
  ASSERT_TRUE(e2e::WaitFor([&] {
    Unchanged();
    box = e2e::FindMessageBox(second.Pid(), kGuardCaption);
    return box.window != nullptr || !second.Running();
  }));
  ASSERT_NE(box.window, nullptr) << "the second copy did not end as a second copy";
  EXPECT_EQ(box.text, kGuardText);
  Unchanged();
  e2e::PressOk(box.window);
  DWORD code = 1234;
  ASSERT_TRUE(e2e::WaitFor([&] {
    Unchanged();
    return !second.Running();
  }));
  ASSERT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(code, 0u);

  Unchanged();
  const e2e::RunValue after = e2e::ReadRunValue();
  EXPECT_FALSE(m_changed) << "the second copy changed the Run value; now: " << (after.present ? after.data : "(none)");
  EXPECT_TRUE(after == m_first);
  EXPECT_TRUE(first.Running());

  ASSERT_TRUE(PostMessageA(firstOverlay, WM_CLOSE, 0, 0));
  ASSERT_TRUE(first.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(SecondCopy, AutostartSecondCopy, ::testing::ValuesIn(kSecondCopies),
                         [](const ::testing::TestParamInfo<SecondCopy>& info) { return std::string(info.param.name); });

}  // namespace
