// Events from outside that meet an open settings window: a second copy that
// starts, a taskbar that comes back, a magnifier that shows. The window
// stays as it was, modal and answering, and 确定 still saves.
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

class SettingsWindowDisturbedTest : public soak::RunningCopyTest<Disturbance> {
 protected:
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
};

TEST_P(SettingsWindowDisturbedTest, WindowStaysUsableAndOkStillSaves) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(e2e::IniText(0, kTrigger, kTrigger)));
  HWND settings = e2e::OpenSettingsByCommand(m_program, m_overlay);
  ASSERT_NE(settings, nullptr);
  std::unique_ptr<e2e::Shaker> hand;

  switch (GetParam()) {
    case Disturbance::SecondCopyStarts: {
      e2e::ProgramUnderTest second(e2e::TestFolderName() + "_second");
      second.WriteIni(e2e::DefaultIniText(0));
      ASSERT_TRUE(second.Start());
      HWND box = nullptr;
      ASSERT_TRUE(e2e::WaitFor([&] { return (box = e2e::VisibleMessageBoxOf(second)) != nullptr; }));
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
      // Across the middle of the window, so that the test works it while the magnifier shows.
      hand = std::make_unique<e2e::Shaker>(e2e::PlacesAcross(settings, 2 * kTrigger));
      hand->Start();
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

}  // namespace
