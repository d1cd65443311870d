// How the end of a session reaches the program, as Windows tells it: Windows
// asks every top-level window (WM_QUERYENDSESSION), then says whether the
// session really ends (WM_ENDSESSION); an installer's Restart Manager asks
// the same with ENDSESSION_CLOSEAPP while the session goes on. The program
// agrees in every state, takes its icon away, and then ends or runs on with
// its icon back as the session does; under the first-run window it adds no
// icon before start-up does.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr int kTrigger = 30;

// How a session's end reaches the program: Windows asks (WM_QUERYENDSESSION),
// then says whether the session really ends (WM_ENDSESSION). An installer's
// Restart Manager asks the same with ENDSESSION_CLOSEAPP while the session
// goes on.
struct SessionEnd {
  const char* name;
  BOOL ending;       // WM_ENDSESSION's wParam
  LPARAM reason;     // lParam of both messages
  bool programEnds;  // with exit code 0, no icon left
  bool iconBack;     // the question took the icon; it must come back
};

void PrintTo(const SessionEnd& end, std::ostream* out) { *out << end.name; }

// clang-format off
const SessionEnd kSessionEnds[] = {
    // Another program refused: the session goes on, and so does this one.
    {"LogOffCancelled",          FALSE, 0,                   false, true},
    // The session ends: Windows ends the program after this; no icon comes back meanwhile.
    {"LogOffGoesAhead",          TRUE,  0,                   false, false},
    // The Restart Manager closes this program: it ends as "退出" ends it.
    {"ClosedForAnUpdate",        TRUE,  ENDSESSION_CLOSEAPP, true,  false},
    {"CloseForAnUpdateCancelled", FALSE, ENDSESSION_CLOSEAPP, false, true},
};
// clang-format on

class SessionEndTest : public ::testing::TestWithParam<SessionEnd> {};

TEST_P(SessionEndTest, TheProgramAgreesAndThenEndsOrRunsOnAsTheSessionDoes) {
  const SessionEnd& end = GetParam();
  e2e::DeleteRunValue();
  ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
  ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::DefaultIniText(0));
  ASSERT_NE(overlay, nullptr);

  // Windows asks, the program agrees and takes its icon away...
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutA(overlay, WM_QUERYENDSESSION, 0, end.reason, SMTO_ABORTIFHUNG, 10000, &answer), 0);
  EXPECT_NE(answer, 0u) << "the program refused";
  EXPECT_FALSE(e2e::TrayIconShown(overlay));
  // ...then says how it goes on. A program that ends in its handler gives
  // no answer, so the result is not asked for.
  SendMessageTimeoutA(overlay, WM_ENDSESSION, end.ending, end.reason, SMTO_ABORTIFHUNG, 10000, nullptr);

  if (end.programEnds) {
    DWORD code = 1234;
    ASSERT_TRUE(program.WaitForExit(&code)) << "the program runs on, unreachable";
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "the icon outlived the program";
    return;
  }
  ASSERT_TRUE(soak::Answers(overlay)) << "the program stopped answering";
  EXPECT_TRUE(program.Running());
  if (!end.iconBack) {
    // The handler has run when the answer came: an icon it gave back would be there.
    EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "the icon came back for a session that ends";
    soak::CloseAndExpectCleanEnd(program, overlay);
    return;
  }
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "the icon did not come back";
  ASSERT_TRUE(e2e::WaitForTrayIconCount(1));

  // The icon drawn is the program's and answers: its menu opens, "帮助" shows its box.
  HWND popup = e2e::OpenTrayMenu(program.Pid(), e2e::TrayIconsDrawn().front());
  ASSERT_NE(popup, nullptr) << "no menu from the icon";
  e2e::ChooseInMenu(popup, TrayCommand::Help);
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(program.Pid(), "帮助");
  ASSERT_NE(box.window, nullptr);
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  e2e::ParkPointer();

  soak::CloseAndExpectCleanEnd(program, overlay);
}

INSTANTIATE_TEST_SUITE_P(, SessionEndTest, ::testing::ValuesIn(kSessionEnds),
                         [](const ::testing::TestParamInfo<SessionEnd>& info) { return info.param.name; });

TEST(CancelledLogOffTest, UnderTheFirstRunWindowAddsNoIconBeforeStartUpDoes) {
  e2e::DeleteRunValue();
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  // No INI: start-up waits in the first-run window, before the guard and the icon.
  ASSERT_TRUE(program.Start());
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (settings = e2e::VisibleSettingsWindow(program)) != nullptr; }));
  HWND overlay = program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);

  ASSERT_NE(SendMessageTimeoutA(overlay, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr), 0);
  ASSERT_NE(SendMessageTimeoutA(overlay, WM_ENDSESSION, FALSE, 0, SMTO_ABORTIFHUNG, 10000, nullptr), 0);
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "an icon before the guard has run";

  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) << "start-up added no icon";
  soak::CloseAndExpectCleanEnd(program, overlay);
}

enum class StateAtShutdown { Idle, SettingsWindowOpen, MagnifierShowing };

std::string NameOf(StateAtShutdown state) {
  switch (state) {
    case StateAtShutdown::Idle:
      return "Idle";
    case StateAtShutdown::SettingsWindowOpen:
      return "SettingsWindowOpen";
    case StateAtShutdown::MagnifierShowing:
      return "MagnifierShowing";
  }
  return "?";
}
void PrintTo(StateAtShutdown state, std::ostream* out) { *out << NameOf(state); }

class ShutdownTest : public soak::RunningCopyTest<StateAtShutdown> {};

TEST_P(ShutdownTest, EveryWindowAgreesAndTheIconGoes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, kTrigger, kTrigger)));
  HWND settings = nullptr;
  std::unique_ptr<e2e::Shaker> hand;
  if (GetParam() == StateAtShutdown::SettingsWindowOpen) {
    settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
    ASSERT_NE(settings, nullptr);
  }
  if (GetParam() == StateAtShutdown::MagnifierShowing) {
    hand = std::make_unique<e2e::Shaker>(e2e::PlacesAcross(m_overlay, 2 * kTrigger));
    hand->Start();
    ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(m_overlay) != FALSE; })) << "the magnifier did not show";
  }

  // Windows asks every top-level window; a zero answer would refuse.
  const std::vector<HWND> windows = e2e::AllTopLevelWindowsOf(m_program.Pid());
  ASSERT_FALSE(windows.empty());
  for (HWND window : windows) {
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer), 0)
        << e2e::ClassNameOf(window) << " did not answer";
    EXPECT_NE(answer, 0u) << e2e::ClassNameOf(window) << " refused the shutdown";
  }
  EXPECT_FALSE(e2e::TrayIconShown(m_overlay)) << "the icon stayed through the shutdown question";
  EXPECT_TRUE(m_program.Running());

  if (hand) hand->Stop();
  if (settings) {
    ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  }
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

INSTANTIATE_TEST_SUITE_P(, ShutdownTest,
                         ::testing::Values(StateAtShutdown::Idle, StateAtShutdown::SettingsWindowOpen,
                                           StateAtShutdown::MagnifierShowing),
                         [](const ::testing::TestParamInfo<StateAtShutdown>& info) { return NameOf(info.param); });

}  // namespace
