// The trigger distances the user sets are the ones the shake detector uses:
// set small in the settings window, strokes one pixel longer than a distance
// show the magnifier and strokes as long as it never do, on each axis; and
// the same after a restart, with the distances read back from the INI.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"

namespace {

constexpr int kX = 60;
constexpr int kY = 40;
// Where the pointer waits while the program starts: far from (0, 0), the
// detector's first anchor, so the first tick makes it the anchor.
constexpr POINT kRest{700, 400};

// Strokes that never trigger, whatever the anchor: places within the
// distance of each other (equal to it at the most, and only longer counts),
// so that at most the first of them triggers.
std::vector<POINT> WithinX(POINT from) {
  return {{from.x, from.y},
          {from.x + kX, from.y},
          {from.x + kX / 2, from.y},
          {from.x + kX / 4, from.y},
          {from.x + kX * 3 / 4, from.y}};
}
std::vector<POINT> WithinY(POINT from) {
  return {{from.x, from.y},
          {from.x, from.y + kY},
          {from.x, from.y + kY / 2},
          {from.x, from.y + kY / 4},
          {from.x, from.y + kY * 3 / 4}};
}

class TriggerDistanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    e2e::MovePointer(kRest.x, kRest.y);
  }

  // One axis: strokes to places within the distance show nothing, strokes
  // to places one pixel further apart show the magnifier. Afterwards the
  // pointer rests at the last of those places, which the next tick makes the
  // anchor (they all lie more than the distance apart); returns it.
  static POINT ExpectTheAxisRule(HWND overlay, const std::vector<POINT>& within, const std::vector<POINT>& beyond,
                                 const char* what) {
    SCOPED_TRACE(what);
    e2e::Shaker shortStrokes(within);
    e2e::VisibilityWatch watch(overlay);
    shortStrokes.MakeStrokes(60);
    EXPECT_EQ(watch.Shows(), 0) << "strokes as long as the distance showed the magnifier";
    e2e::Shaker longStrokes(beyond);
    EXPECT_TRUE(longStrokes.ShakeUntil([&] { return IsWindowVisible(overlay) != FALSE; }))
        << "strokes one pixel longer than the distance did not show the magnifier";
    EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(overlay); }));
    return longStrokes.Current();
  }

  // With the pointer resting at kRest since the start: along x, then along
  // y, with x kept at the anchor's.
  static void ExpectTheDistancesRule(HWND overlay) {
    const POINT last = ExpectTheAxisRule(overlay, WithinX(kRest), e2e::PlacesInARow(kRest, kX + 1), "x");
    ExpectTheAxisRule(overlay, WithinY(last), e2e::PlacesInAColumn(last, kY + 1), "y");
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
};

TEST_F(TriggerDistanceTest, DistancesSetInTheWindowHoldAtOnceAndAfterARestart) {
  // The screen defaults first (240 and 108), far above what the strokes reach.
  HWND overlay = soak::StartAndWaitUntilRunning(m_program, e2e::IniText(0, 240, 108));
  ASSERT_NE(overlay, nullptr);
  HWND settings = e2e::OpenSettingsByCommand(m_program, overlay);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(e2e::MoveSliderByKeys(e2e::SettingsControlOf(settings, SettingsControl::滑块条触发x), kX), kX);
  EXPECT_EQ(e2e::MoveSliderByKeys(e2e::SettingsControlOf(settings, SettingsControl::滑块条触发y), kY), kY);
  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  const std::string ini = e2e::ReadFileBytes(m_program.IniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=60")) << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "YTriggerDistance=40")) << ini;

  {
    SCOPED_TRACE("set in the window");
    ASSERT_NO_FATAL_FAILURE(ExpectTheDistancesRule(overlay));
  }
  soak::CloseAndExpectCleanEnd(m_program, overlay);

  e2e::MovePointer(kRest.x, kRest.y);
  overlay = soak::StartAndWaitUntilRunning(m_program, ini);
  ASSERT_NE(overlay, nullptr);
  {
    SCOPED_TRACE("read from the INI");
    ASSERT_NO_FATAL_FAILURE(ExpectTheDistancesRule(overlay));
  }
  soak::CloseAndExpectCleanEnd(m_program, overlay);
}

}  // namespace
