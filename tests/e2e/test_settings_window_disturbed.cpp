// Faults from outside that meet an open settings window or a running
// program: a second copy, a taskbar that comes back, a magnifier that shows,
// a shutdown that asks; and a hand-edited INI that must come out of OK with
// only the three values changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"

namespace {

constexpr int kTrigger = 30;
constexpr const char* kGuardText = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";

// A hand that shakes the pointer across the middle of a window in the
// background, so the test can work the settings window while the magnifier
// shows.
class ShakingHand {
 public:
  explicit ShakingHand(HWND over) : m_shaker(PlacesAcross(over)) { m_shaker.Start(); }
  void Stop() { m_shaker.Stop(); }

 private:
  static std::vector<POINT> PlacesAcross(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return e2e::PlacesInARow({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 2 * kTrigger, 5);
  }
  e2e::Shaker m_shaker;
};

HWND VisibleMessageBoxOf(const e2e::ProgramUnderTest& program) {
  for (HWND box : e2e::TopLevelWindowsOf(program.Pid(), "#32770")) {
    if (IsWindowVisible(box)) return box;
  }
  return nullptr;
}

class CrossCaseTest : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  void StartProgram(const std::string& ini) {
    m_overlay = soak::StartAndWaitUntilRunning(m_program, ini);
    ASSERT_NE(m_overlay, nullptr);
  }

  // The settings window is still there, shown, answering, and modal.
  void ExpectSettingsWindowIntact(HWND settings) {
    EXPECT_TRUE(IsWindow(settings));
    EXPECT_TRUE(IsWindowVisible(settings));
    EXPECT_TRUE(soak::Answers(settings));
    EXPECT_EQ(e2e::VisibleSettingsWindow(m_program), settings) << "there is more than one settings window";
    EXPECT_FALSE(IsWindowEnabled(m_overlay));
    EXPECT_EQ(e2e::VisibleSliders(settings).size(), 2u);
  }

  // Moves the X slider, presses OK and checks the file took the new value.
  void ExpectOkStillSaves(HWND settings) {
    const auto sliders = e2e::VisibleSliders(settings);
    ASSERT_EQ(sliders.size(), 2u);
    const int x = e2e::PageSlider(sliders[0], 2);
    ASSERT_TRUE(e2e::PressSettingsOk(settings));
    const std::string saved = e2e::ReadFileBytes(m_program.IniPath());
    EXPECT_NE(saved.find("XTriggerDistance=" + std::to_string(x) + "\r\n"), std::string::npos) << saved;
    EXPECT_TRUE(e2e::WaitFor([&] { return IsWindowEnabled(m_overlay) != FALSE; }));
    EXPECT_TRUE(soak::Answers(m_overlay));
    EXPECT_TRUE(e2e::TrayIconShown(m_overlay));
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
  HWND m_overlay = nullptr;
};

enum class Disturbance { SecondCopyStarts, TaskbarComesBack, MagnifierShows };

std::string NameOf(Disturbance d) {
  switch (d) {
    case Disturbance::SecondCopyStarts:
      return "SecondCopyStarts";
    case Disturbance::TaskbarComesBack:
      return "TaskbarComesBack";
    case Disturbance::MagnifierShows:
      return "MagnifierShows";
  }
  return "?";
}
// Readable names in test listings.
void PrintTo(Disturbance d, std::ostream* out) { *out << NameOf(d); }

class SettingsWindowDisturbedTest : public CrossCaseTest, public ::testing::WithParamInterface<Disturbance> {};

TEST_P(SettingsWindowDisturbedTest, WindowStaysUsableAndOkStillSaves) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, kTrigger, kTrigger)));
  HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
  ASSERT_NE(settings, nullptr);
  std::unique_ptr<ShakingHand> hand;

  switch (GetParam()) {
    case Disturbance::SecondCopyStarts: {
      e2e::ProgramUnderTest second(e2e::TestFolderName() + "_second");
      second.WriteIni(e2e::IniText(0, 240, 108));
      ASSERT_TRUE(second.Start());
      HWND box = nullptr;
      ASSERT_TRUE(e2e::WaitFor([&] { return (box = VisibleMessageBoxOf(second)) != nullptr; }));
      EXPECT_EQ(e2e::WindowText(GetDlgItem(box, 0xFFFF)), kGuardText);
      ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
      DWORD code = 1234;
      ASSERT_TRUE(second.WaitForExit(&code));
      EXPECT_EQ(code, 0u);
      break;
    }
    case Disturbance::TaskbarComesBack:
      soak::ForgetTrayIcon(m_overlay);
      soak::BroadcastTaskbarCreated();
      EXPECT_TRUE(e2e::WaitFor([&] { return e2e::TrayIconShown(m_overlay); })) << "the icon did not come back";
      break;
    case Disturbance::MagnifierShows:
      hand = std::make_unique<ShakingHand>(settings);
      ASSERT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(m_overlay) != FALSE; })) << "the magnifier did not show";
      break;
  }

  ExpectSettingsWindowIntact(settings);
  // For the magnifier this presses OK while it still shows.
  ASSERT_NO_FATAL_FAILURE(ExpectOkStillSaves(settings));
  if (hand) {
    hand->Stop();
    EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(m_overlay); })) << "the magnifier did not hide";
  }
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

INSTANTIATE_TEST_SUITE_P(, SettingsWindowDisturbedTest,
                         ::testing::Values(Disturbance::SecondCopyStarts, Disturbance::TaskbarComesBack,
                                           Disturbance::MagnifierShows),
                         [](const ::testing::TestParamInfo<Disturbance>& info) { return NameOf(info.param); });

TEST_F(CrossCaseTest, ACopyStartedUnderAFirstRunWindowRunsOnAndTheEarlierEndsWhenItsWindowCloses) {
  // No INI: the earlier copy opens its settings window before its guard runs.
  ASSERT_TRUE(m_program.Start());
  HWND firstRunWindow = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (firstRunWindow = e2e::VisibleSettingsWindow(m_program)) != nullptr; }));
  HWND earlierOverlay = m_program.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(earlierOverlay, nullptr);

  // The later copy finds no event yet, so it passes the guard and runs on.
  e2e::ProgramUnderTest later(e2e::TestFolderName() + "_later");
  HWND laterOverlay = soak::StartAndWaitUntilRunning(later, e2e::IniText(0, 240, 108));
  ASSERT_NE(laterOverlay, nullptr);
  EXPECT_EQ(VisibleMessageBoxOf(later), nullptr);
  EXPECT_TRUE(soak::Answers(firstRunWindow));
  EXPECT_FALSE(e2e::TrayIconShown(earlierOverlay));

  // Once its window closes, the earlier copy meets the later one's guard.
  ASSERT_TRUE(e2e::PressSettingsOk(firstRunWindow));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (box = VisibleMessageBoxOf(m_program)) != nullptr; }));
  EXPECT_EQ(e2e::WindowText(GetDlgItem(box, 0xFFFF)), kGuardText);
  ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
  DWORD code = 1234;
  ASSERT_TRUE(m_program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(e2e::TrayIconShown(earlierOverlay)) << "the copy that ended at the guard added an icon";

  EXPECT_TRUE(soak::Answers(laterOverlay));
  EXPECT_TRUE(e2e::TrayIconShown(laterOverlay));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(later, laterOverlay));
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

class ShutdownTest : public CrossCaseTest, public ::testing::WithParamInterface<StateAtShutdown> {};

TEST_P(ShutdownTest, EveryWindowAgreesAndTheIconGoes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, kTrigger, kTrigger)));
  HWND settings = nullptr;
  std::unique_ptr<ShakingHand> hand;
  if (GetParam() == StateAtShutdown::SettingsWindowOpen) {
    settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
    ASSERT_NE(settings, nullptr);
  }
  if (GetParam() == StateAtShutdown::MagnifierShowing) {
    hand = std::make_unique<ShakingHand>(m_overlay);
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

TEST_F(CrossCaseTest, OkInAHandEditedFileChangesOnlyTheThreeValues) {
  // Other sections (one with keys of the same names), other keys, comments
  // of both kinds, and the three keys out of their usual order.
  const std::vector<std::string> original = {
      "; kept by hand, do not lose",
      "[Other]",
      "AutoStart=7",
      "Name=keep me",
      "[Setting]",
      "; my own note about the distances",
      "YTriggerDistance=108",
      "Colour=blue",
      "# not a key for the program",
      "AutoStart=0",
      "XTriggerDistance=240",
      "Extra=1",
      "[Zeta]",
      "XTriggerDistance=999",
  };
  std::string text;
  for (const std::string& line : original) text += line + "\r\n";
  text += "\r\n";  // a blank line, which Wine's profile writer may drop
  ASSERT_NO_FATAL_FAILURE(StartProgram(text));

  HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
  ASSERT_NE(settings, nullptr);
  HWND autoStart = e2e::ChildOf(settings, "Button", "开机自动启动（可能需要管理员身份设置）");
  ASSERT_NE(autoStart, nullptr);
  const auto sliders = e2e::VisibleSliders(settings);
  ASSERT_EQ(sliders.size(), 2u);
  SendMessageA(autoStart, BM_CLICK, 0, 0);
  const int x = e2e::PageSlider(sliders[0], 3);
  const int y = e2e::PageSlider(sliders[1], -2);
  ASSERT_NE(x, 240);
  ASSERT_NE(y, 108);
  ASSERT_TRUE(e2e::PressSettingsOk(settings));

  std::vector<std::string> expected = original;
  expected[6] = "YTriggerDistance=" + std::to_string(y);
  expected[9] = "AutoStart=1";
  expected[10] = "XTriggerDistance=" + std::to_string(x);
  EXPECT_EQ(e2e::NonBlankLines(e2e::ReadFileBytes(m_program.IniPath())), expected);
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, m_overlay));
}

}  // namespace
