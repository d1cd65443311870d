// The program's life at its edges, seen from outside: closed while its
// first-run settings window is still open, it ends without leaving an icon
// behind; a log-off that another program cancels gives the icon back.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

enum class FirstRunClose { Ok, CloseButton };

std::string NameOf(FirstRunClose how) { return how == FirstRunClose::Ok ? "Ok" : "CloseButton"; }
void PrintTo(FirstRunClose how, std::ostream* out) { *out << NameOf(how); }

class ClosedDuringFirstRunTest : public ::testing::TestWithParam<FirstRunClose> {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
};

TEST_P(ClosedDuringFirstRunTest, EndsWithCode0AndLeavesNoIcon) {
  // No INI: the start-up sequence waits in the first-run settings window.
  ASSERT_TRUE(m_program.Start());
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (settings = e2e::VisibleSettingsWindow(m_program)) != nullptr; }));
  HWND overlay = m_program.FindWindowOfClass(soak::kOverlayClass);
  ASSERT_NE(overlay, nullptr);

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(overlay); })) << "the overlay did not close";
  // The settings window keeps the run going until the user is done with it.
  EXPECT_TRUE(soak::Answers(settings));
  EXPECT_TRUE(m_program.Running());

  ASSERT_TRUE(GetParam() == FirstRunClose::Ok ? e2e::PressSettingsOk(settings) : e2e::CloseByCloseButton(settings));
  DWORD code = 1234;
  ASSERT_TRUE(m_program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  // The shell still answers for an icon whose window has gone until the
  // pointer passes over it: the program must never have added one.
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "an icon of the closed overlay is left in the notification area";
}

INSTANTIATE_TEST_SUITE_P(, ClosedDuringFirstRunTest, ::testing::Values(FirstRunClose::Ok, FirstRunClose::CloseButton),
                         [](const ::testing::TestParamInfo<FirstRunClose>& info) { return NameOf(info.param); });

TEST(CancelledLogOffTest, TheIconComesBackAndItsMenuWorks) {
  e2e::DeleteRunValue();
  ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
  ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::IniText(0, 240, 108));
  ASSERT_NE(overlay, nullptr);

  // Windows asks, the program agrees and takes its icon away...
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutA(overlay, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer), 0);
  EXPECT_NE(answer, 0u) << "the program refused the log-off";
  EXPECT_FALSE(e2e::TrayIconShown(overlay));
  // ...then another program refuses, and Windows says the session goes on.
  ASSERT_NE(SendMessageTimeoutA(overlay, WM_ENDSESSION, FALSE, 0, SMTO_ABORTIFHUNG, 10000, nullptr), 0);
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "the icon did not come back";
  ASSERT_TRUE(e2e::WaitForTrayIconCount(1));

  // The icon drawn is the program's and answers: its menu opens, "帮助" shows its box.
  HWND popup = e2e::OpenTrayMenu(program.Pid(), e2e::TrayIconsDrawn().front());
  ASSERT_NE(popup, nullptr) << "no menu from the icon";
  for (int i = 0; i < 2; ++i) e2e::PressKeyInMenu(popup, VK_DOWN);
  e2e::PressKeyInMenu(popup, VK_RETURN);
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(program.Pid(), "帮助");
  ASSERT_NE(box.window, nullptr);
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  e2e::MovePointer(960, 400);

  soak::CloseAndExpectCleanEnd(program, overlay);
}

TEST(CancelledLogOffTest, UnderTheFirstRunWindowAddsNoIconBeforeStartUpDoes) {
  e2e::DeleteRunValue();
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  // No INI: start-up waits in the first-run window, before the guard and the icon.
  ASSERT_TRUE(program.Start());
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (settings = e2e::VisibleSettingsWindow(program)) != nullptr; }));
  HWND overlay = program.FindWindowOfClass(soak::kOverlayClass);
  ASSERT_NE(overlay, nullptr);

  ASSERT_NE(SendMessageTimeoutA(overlay, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr), 0);
  ASSERT_NE(SendMessageTimeoutA(overlay, WM_ENDSESSION, FALSE, 0, SMTO_ABORTIFHUNG, 10000, nullptr), 0);
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "an icon before the guard has run";

  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "start-up added no icon";
  soak::CloseAndExpectCleanEnd(program, overlay);
}

}  // namespace
