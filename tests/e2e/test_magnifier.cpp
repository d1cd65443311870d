// The magnifier seen from outside with the real pointer: shaking shows the
// overlay at the pointer, it follows, calm hides it, a later shake shows it
// again; over a window of the program the enlarged cursor is on the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <utility>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"

namespace {

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

class MagnifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    // Away from where the strokes go, so that the rest between tests is calm.
    e2e::MovePointer(150, 150);
  }

  // Starts a copy with these trigger distances and waits for the end of its
  // start-up (the colour key is in place by then).
  HWND StartCopy(e2e::ProgramUnderTest& program, int xTrigger, int yTrigger) {
    program.WriteIni(e2e::IniText(0, xTrigger, yTrigger));
    if (!program.Start()) return nullptr;
    HWND overlay = program.WaitForOverlay();
    if (!overlay) return nullptr;
    e2e::WaitFor([&] { return (GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; });
    return overlay;
  }
};

// Six places, each further than 100 pixels from every other on x or on y,
// never lying inside an overlay left at the place before.
std::vector<POINT> StrokesBeyond100() {
  return {{600, 300}, {900, 500}, {600, 700}, {900, 300}, {600, 500}, {900, 700}};
}

TEST_F(MagnifierTest, ShakingShowsTheOverlayAtThePointerWhichFollowsAndCalmHidesIt) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = StartCopy(program, 100, 100);
  ASSERT_NE(overlay, nullptr);
  // The pointer rests: nothing shows.
  EXPECT_FALSE(Visible(overlay));

  // Three strokes, one per tick, so at most four triggering ticks (the
  // first tick may still see the pointer's move to its resting place):
  // below the sensitivity of 5 whatever the timing. The pointer then rests,
  // and for a second, twenty ticks, long after a tick has seen the third
  // stroke, the overlay must stay hidden.
  e2e::Shaker fewStrokes(StrokesBeyond100(), 50);
  fewStrokes.MakeStrokes(3);
  EXPECT_FALSE(e2e::WaitFor([&] { return Visible(overlay); }, 1000)) << "shown after three strokes";

  e2e::Shaker shake(StrokesBeyond100());
  ASSERT_TRUE(shake.ShakeUntil([&] { return Visible(overlay); })) << "shaking did not show the overlay";

  // While the shake goes on the window sits at the pointer + (1, 1), 256 x
  // 256, wherever the strokes take it.
  std::set<std::pair<LONG, LONG>> followed;
  EXPECT_TRUE(shake.ShakeUntil([&] {
    const POINT p = e2e::PointerPosition();
    if (Visible(overlay) && e2e::OverlayAt(overlay, p)) followed.insert({p.x, p.y});
    return followed.size() >= 4;
  })) << "followed the pointer to "
      << followed.size() << " places";

  // Calm: the pointer stays where it is and the overlay goes.
  EXPECT_TRUE(e2e::WaitFor([&] { return !Visible(overlay); })) << "still shown with a calm mouse";
  EXPECT_TRUE(program.Running());

  // A later shake shows it again, at the pointer.
  EXPECT_TRUE(shake.ShakeUntil([&] { return Visible(overlay) && e2e::OverlayAt(overlay, e2e::PointerPosition()); }))
      << "a second shake did not show the overlay";
  EXPECT_TRUE(e2e::WaitFor([&] { return !Visible(overlay); }));

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

// The detector counts ticks, twenty a second, and the pointer's own strokes
// are the clock it is held against. Strokes further apart than the distances
// that come every 65 ms are a shake to it: most of them are seen by one tick
// (+1), the others by two, the second of which sees the pointer still (+1,
// then -2), so the level climbs. Strokes every 90 ms are a hand that pauses
// after each: most are seen by two ticks, and the level never reaches the
// sensitivity. A tick of 40 ms would see most 65 ms strokes twice, one of
// 75 ms or more would see most 90 ms strokes once: either row then fails.
struct StrokePace {
  DWORD periodMs;
  bool shows;
};
const StrokePace kPaces[] = {{90, false}, {65, true}};
// 5.4 s of strokes every 90 ms: a 75 ms tick shows the magnifier within the
// first second.
constexpr int kStrokesThatNeverShow = 60;

void ExpectThePace(HWND overlay, const StrokePace& pace) {
  SCOPED_TRACE("a stroke every " + std::to_string(pace.periodMs) + " ms");
  e2e::Shaker hand(StrokesBeyond100(), pace.periodMs);
  if (pace.shows) {
    EXPECT_TRUE(hand.ShakeUntil([&] { return Visible(overlay); })) << "the strokes did not show the magnifier";
  } else {
    e2e::VisibilityWatch watch(overlay);
    hand.MakeStrokes(kStrokesThatNeverShow);
    EXPECT_EQ(watch.Shows(), 0) << "the strokes showed the magnifier; the hand's longest pause was "
                                << hand.LongestPauseMs() << " ms";
  }
  EXPECT_TRUE(e2e::WaitFor([&] { return !Visible(overlay); })) << "still shown with a calm mouse";
}

TEST_F(MagnifierTest, StrokesEvery65msAreAShakeAndStrokesEvery90msAPausingHand) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = StartCopy(program, 100, 100);
  ASSERT_NE(overlay, nullptr);
  for (const StrokePace& pace : kPaces) ExpectThePace(overlay, pace);
  EXPECT_TRUE(program.Running());
}

// The message box of a second copy is a window of that copy: over it, the
// copy's magnifier can draw the cursor, and the screen must show it.
TEST_F(MagnifierTest, OverAWindowOfTheProgramTheScreenShowsTheEnlargedCursor) {
  // The first copy only makes the second show its box; distances no stroke
  // exceeds keep its own magnifier out of the picture.
  e2e::ProgramUnderTest first(e2e::TestFolderName() + "_First");
  ASSERT_NE(StartCopy(first, 5000, 5000), nullptr);

  e2e::ProgramUnderTest second(e2e::TestFolderName() + "_Second");
  // Short distances: the strokes must stay inside the box.
  second.WriteIni(e2e::IniText(0, 40, 20));
  ASSERT_TRUE(second.Start());
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] {
    for (HWND w : e2e::TopLevelWindowsOf(second.Pid(), "#32770")) {
      if (Visible(w)) box = w;
    }
    return box != nullptr;
  })) << "the second copy showed no message box";
  HWND overlay = second.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(overlay, nullptr);

  // Places on the box's last row and last column: the overlay at the pointer
  // + (1, 1) then lies wholly beside the box, so it does not matter which of
  // the two the window manager keeps on top. Any two differ by more than the
  // distances on one axis, and x never grows together with y, so the pointer
  // does not land on the overlay it has just left. Five places at a stroke
  // per 20 ms, so that every tick sees a new place and the level stays at
  // its ceiling.
  RECT r{};
  GetWindowRect(box, &r);
  const LONG left = r.left + 12, lastColumn = r.right - 1, top = r.top + 12, lastRow = r.bottom - 1;
  const LONG middleColumn = (left + lastColumn) / 2, middleRow = (top + lastRow) / 2;
  ASSERT_GT(lastColumn - middleColumn, 40);
  ASSERT_GT(lastRow - middleRow, 20);
  e2e::Shaker shake(
      {{left, lastRow}, {middleColumn, lastRow}, {lastColumn, lastRow}, {lastColumn, middleRow}, {lastColumn, top}});

  // The box's cursor is the system arrow; once the shake holds the level at
  // 20 the image is 320 pixels, of which the canvas shows 256.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  std::string last = "the overlay never showed at the pointer";
  const bool shown = shake.ShakeUntil([&] {
    const POINT p = e2e::PointerPosition();
    if (!Visible(overlay) || !e2e::OverlayAt(overlay, p)) return false;
    RECT o{};
    GetWindowRect(overlay, &o);
    last = e2e::EnlargedCursorDifference(o, arrow, 320);
    return last.empty();
  });
  EXPECT_TRUE(shown) << last;
  if (shown) e2e::SaveScreenshot("magnifier");

  ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
  DWORD code = 1234;
  EXPECT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  HWND firstOverlay = first.FindWindowOfClass(kOverlayClass);
  ASSERT_TRUE(PostMessageA(firstOverlay, WM_CLOSE, 0, 0));
  EXPECT_TRUE(first.WaitForExit(&code));
}

}  // namespace
