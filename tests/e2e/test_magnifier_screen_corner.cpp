// The overlay near the bottom-right corner of the screen: it is not kept on
// the screen, so it sits at the pointer + (1, 1) as anywhere, partly beyond
// the right and the bottom edge, and the part that is on the screen shows
// the top-left of the enlarged image, pixel for pixel, as a shake in the
// middle shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"

namespace {

constexpr int kTrigger = 40;

enum class From { kTheMiddle, kTheBottomRightCorner };

struct ShakePlace {
  const char* name;
  // Five places, as offsets from a point of the screen, any two further
  // apart than the trigger distance on x or on y; the first is where the
  // screen is looked at.
  From from;
  std::vector<POINT> offsets;
  bool beyondTheEdges;
};

void PrintTo(const ShakePlace& place, std::ostream* out) { *out << place.name; }

const ShakePlace kPlaces[] = {
    {"Middle", From::kTheMiddle, {{-60, -40}, {140, 60}, {-160, 110}, {40, -140}, {-110, 10}}, false},
    // The overlay's visible part there: 99 x 69 pixels. All places above the
    // taskbar, whose icons would show tooltips.
    {"BottomRightCorner",
     From::kTheBottomRightCorner,
     {{-100, -70}, {-320, -180}, {-220, -80}, {-20, -230}, {-280, -120}},
     true},
};

std::vector<POINT> StrokesOf(const ShakePlace& place) {
  const POINT origin =
      place.from == From::kTheMiddle ? e2e::ScreenCentre() : POINT{e2e::ScreenWidth(), e2e::ScreenHeight()};
  std::vector<POINT> strokes;
  for (const POINT& d : place.offsets) strokes.push_back({origin.x + d.x, origin.y + d.y});
  return strokes;
}

class MagnifierScreenCornerTest : public ::testing::TestWithParam<ShakePlace> {};

// The arrow as the canvas holds it at each level, 16 pixels a level; the
// first entry stands for level 0 and is never looked at.
std::vector<std::vector<COLORREF>> ArrowAtEveryLevel(HCURSOR arrow) {
  std::vector<std::vector<COLORREF>> images(21);
  for (int level = 1; level <= 20; ++level) images[level] = e2e::EnlargedCursor(arrow, 16 * level);
  return images;
}

// The level the overlay shows at `overlay`: one whose image is what one copy
// of the screen there shows; 0 when none is. One copy for all the levels:
// the level falls meanwhile, and each level looked at in a copy of its own
// could miss the one on the screen at every look.
int LevelShown(const RECT& overlay, const std::vector<std::vector<COLORREF>>& images) {
  const std::vector<COLORREF> screen = e2e::ScreenUnder(overlay);
  for (int level = 20; level >= 1; --level) {
    if (e2e::EnlargedCursorDifference(overlay, images[level], screen).empty()) return level;
  }
  return 0;
}

TEST_P(MagnifierScreenCornerTest, TheVisiblePartShowsTheTopLeftOfTheEnlargedArrow) {
  const std::vector<POINT> strokes = StrokesOf(GetParam());
  const POINT looked = strokes.front();
  e2e::DeleteRunValue();
  e2e::MovePointer(strokes.back().x, strokes.back().y);
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::IniText(0, kTrigger, kTrigger));
  ASSERT_NE(overlay, nullptr);
  RECT taskbar{};
  GetWindowRect(FindWindowA("Shell_TrayWnd", nullptr), &taskbar);
  for (const POINT& p : strokes) {
    ASSERT_LT(p.y, taskbar.top) << "a place on the taskbar";
  }

  // Over the bare desktop: the arrow (under Wine the program's own stands in
  // for explorer's). A stroke every 20 ms takes the level up to 20.
  e2e::Shaker shake(strokes, 20);
  ASSERT_TRUE(shake.ShakeUntil([&] { return IsWindowVisible(overlay) && shake.Strokes() >= 100; }))
      << "the shake did not show the overlay";
  // The hand rests at the place looked at, and the level falls tick by tick;
  // each fall redraws the image where the overlay now stands. (Under Wine a
  // window partly beyond the screen has the part that a move brings onto
  // the screen repainted, and until the program's UI thread has painted it
  // from the image the canvas keeps, that part shows nothing: so the screen
  // is looked at once the overlay stands still. Windows keeps a layered
  // window's whole image across moves.)
  e2e::MovePointer(looked.x, looked.y);
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const std::vector<std::vector<COLORREF>> images = ArrowAtEveryLevel(arrow);
  RECT seen{};
  int level = 0;
  std::string last = "the overlay never stood at the pointer";
  // Until a level shows, or the overlay has gone with the calm.
  e2e::WaitFor(
      [&] {
        if (!IsWindowVisible(overlay)) return true;
        if (!e2e::OverlayAt(overlay, looked)) return false;
        GetWindowRect(overlay, &seen);
        level = LevelShown(seen, images);
        if (level == 0) last = "at level 20: " + e2e::EnlargedCursorDifference(seen, arrow, 320);
        return level > 0;
      },
      e2e::kDefaultTimeoutMs, 1);
  EXPECT_GT(level, 0) << "the screen at the overlay showed no level of the enlarged arrow; " << last;
  if (GetParam().beyondTheEdges) {
    EXPECT_GT(seen.right, e2e::ScreenWidth()) << "the overlay was kept within the right edge";
    EXPECT_GT(seen.bottom, e2e::ScreenHeight()) << "the overlay was kept within the bottom edge";
  }

  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(overlay); })) << "still shown with a calm mouse";
  soak::CloseAndExpectCleanEnd(program, overlay);
}

INSTANTIATE_TEST_SUITE_P(, MagnifierScreenCornerTest, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<ShakePlace>& info) { return std::string(info.param.name); });

}  // namespace
