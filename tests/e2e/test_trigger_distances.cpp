// The trigger distances the user sets are the ones the shake detector uses,
// each on its own axis: set small in the settings window, strokes one pixel
// longer than a distance show the magnifier and strokes as long as it never
// do, along x and along y; and the same after a restart, with the distances
// read back from the INI. A table of distances, the larger one on x and then
// on y, so that an axis measured against the other's distance fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"

namespace {

struct Distances {
  int x;
  int y;
};

void PrintTo(const Distances& d, std::ostream* out) { *out << d.x << " x " << d.y; }

const Distances kDistances[] = {{60, 40}, {40, 60}};

// Where the strokes begin, and where the pointer waits while the program
// starts: far from (0, 0), the detector's first anchor.
constexpr POINT kRest{700, 400};

// Strokes as long as the distance, at one stroke per tick: more than enough
// for five ticks in a row to see a new stroke in every phase that
// StrokePerTick goes through.
constexpr int kStrokesAsLongAsTheDistance = 60;

POINT Along(POINT from, bool alongX, int reach) {
  return alongX ? POINT{from.x + reach, from.y} : POINT{from.x, from.y + reach};
}

class TriggerDistanceTest : public ::testing::TestWithParam<Distances> {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    e2e::MovePointer(kRest.x, kRest.y);
  }

  // One axis, from `from`: to and fro by exactly the distance, one stroke
  // per tick, shows nothing; one pixel further shows the magnifier. The other
  // axis stays put. The longer strokes go the other way from `from`: the
  // anchor is then `from` or the far end of the shorter strokes, and either
  // way every tick that sees a new stroke triggers. Afterwards the pointer
  // rests at one of the two places of the longer strokes, which the ticks
  // that hid the magnifier have made the anchor; returns it.
  static POINT ExpectTheAxisRule(HWND overlay, POINT from, bool alongX, int distance) {
    SCOPED_TRACE(alongX ? "along x" : "along y");
    {
      e2e::VisibilityWatch watch(overlay);
      e2e::Shaker asLong = e2e::StrokePerTick(from, Along(from, alongX, distance));
      asLong.MakeStrokes(kStrokesAsLongAsTheDistance);
      EXPECT_EQ(watch.Shows(), 0) << "strokes of " << distance << " pixels, as long as the distance, showed the "
                                  << "magnifier";
    }
    e2e::Shaker longer = e2e::StrokePerTick(from, Along(from, alongX, -(distance + 1)));
    EXPECT_TRUE(longer.ShakeUntil([&] { return IsWindowVisible(overlay) != FALSE; }))
        << "strokes of " << distance + 1 << " pixels, one longer than the distance, did not show the magnifier";
    EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(overlay); })) << "still shown with a calm mouse";
    return longer.Current();
  }

  // With the pointer resting at the anchor kRest: along x, then along y.
  static void ExpectTheDistancesRule(HWND overlay, const Distances& d) {
    const POINT last = ExpectTheAxisRule(overlay, kRest, true, d.x);
    ExpectTheAxisRule(overlay, last, false, d.y);
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
};

TEST_P(TriggerDistanceTest, DistancesSetInTheWindowHoldAtOnceAndAfterARestart) {
  const Distances d = GetParam();
  // The screen defaults first (an eighth of its width, a tenth of its
  // height), far above what the strokes reach.
  HWND overlay = soak::StartAndWaitUntilRunning(m_program, e2e::DefaultIniText(0));
  ASSERT_NE(overlay, nullptr);
  HWND settings = e2e::OpenSettingsByCommand(m_program, overlay);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(e2e::MoveSliderByKeys(e2e::SettingsControlOf(settings, SettingsControl::滑块条触发x), d.x), d.x);
  EXPECT_EQ(e2e::MoveSliderByKeys(e2e::SettingsControlOf(settings, SettingsControl::滑块条触发y), d.y), d.y);
  ASSERT_TRUE(e2e::PressSettingsOk(settings));
  const std::string ini = e2e::ReadFileBytes(m_program.IniPath());
  EXPECT_TRUE(e2e::HasIniLine(ini, "XTriggerDistance=" + std::to_string(d.x))) << ini;
  EXPECT_TRUE(e2e::HasIniLine(ini, "YTriggerDistance=" + std::to_string(d.y))) << ini;

  // The menu took the pointer away: back to where the strokes begin.
  e2e::MovePointer(kRest.x, kRest.y);
  {
    SCOPED_TRACE("set in the window");
    ASSERT_NO_FATAL_FAILURE(ExpectTheDistancesRule(overlay, d));
  }
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, overlay));

  e2e::MovePointer(kRest.x, kRest.y);
  overlay = soak::StartAndWaitUntilRunning(m_program, ini);
  ASSERT_NE(overlay, nullptr);
  {
    SCOPED_TRACE("read from the INI");
    ASSERT_NO_FATAL_FAILURE(ExpectTheDistancesRule(overlay, d));
  }
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(m_program, overlay));
}

INSTANTIATE_TEST_SUITE_P(, TriggerDistanceTest, ::testing::ValuesIn(kDistances),
                         [](const ::testing::TestParamInfo<Distances>& info) {
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

}  // namespace
