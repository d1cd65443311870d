// The magnifier over the bare desktop, which is a window of another process:
// its cursor is that process's (under Wine one whose image the program
// cannot read), and the screen must still show the enlarged arrow at the
// pointer, also after a repaint from outside; calm hides it as everywhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"

namespace {

const std::vector<POINT> kPlaces = e2e::DesktopPlaces();
// Where the picture for the README is taken: the overlay lies wholly over
// the desktop there.
const POINT kPictured = kPlaces[3];

// Whether the screen in `area` shows the desktop's own colour everywhere
// outside the overlay: no trace of an earlier place of it.
bool OnlyTheOverlayShows(HWND overlay, const RECT& area) {
  RECT o{};
  GetWindowRect(overlay, &o);
  const std::vector<DWORD> pixels = e2e::ScreenPixels(area);
  const LONG width = area.right - area.left;
  const DWORD desktop = pixels.empty() ? 0 : pixels[0];
  for (size_t i = 0; i < pixels.size(); ++i) {
    const POINT p{area.left + static_cast<LONG>(i % width), area.top + static_cast<LONG>(i / width)};
    if (!PtInRect(&o, p) && pixels[i] != desktop) return false;
  }
  return true;
}

TEST(MagnifierDesktopTest, OverTheBareDesktopTheScreenShowsTheEnlargedArrowAndCalmHidesIt) {
  e2e::DeleteRunValue();
  e2e::MovePointer(kPlaces[0].x, kPlaces[0].y);
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  // The screen's defaults, which a newcomer has.
  program.WriteIni(e2e::DefaultIniText(0));
  ASSERT_TRUE(program.Start());
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return (GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }));
  EXPECT_FALSE(IsWindowVisible(overlay));

  // Nothing of the program lies under the places: the cursor there is
  // another process's.
  for (const POINT& p : kPlaces) {
    DWORD owner = 0;
    GetWindowThreadProcessId(WindowFromPoint(p), &owner);
    ASSERT_NE(owner, program.Pid()) << "a window of the program lies at (" << p.x << ", " << p.y << ")";
  }

  // A stroke every 20 ms holds the level at 20: the arrow drawn at 320
  // pixels, of which the canvas shows 256.
  e2e::Shaker shake(kPlaces, 20);
  const std::string missing = e2e::ShakeUntilArrowShowsAt(shake, overlay, kPictured, 320);
  const bool shown = missing.empty();
  EXPECT_TRUE(shown) << missing;

  // For the README, with the pointer resting at the pictured place: once the
  // desktop has repainted what the moving overlay left behind, and while the
  // overlay still shows (the level falls for a few ticks first).
  e2e::MovePointer(kPictured.x, kPictured.y);
  const RECT pictured{kPictured.x - 130, kPictured.y - 120, kPictured.x + 304, kPictured.y + 300};
  if (shown && e2e::WaitFor([&] { return IsWindowVisible(overlay) && OnlyTheOverlayShows(overlay, pictured); }, 2000)) {
    e2e::SaveScreenshot("magnifier_desktop");
  }

  // The shake is over; the pointer rests and the overlay goes.
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(overlay); })) << "still shown with a calm mouse";
  EXPECT_TRUE(program.Running());

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

// A repaint of the overlay from outside, as the system makes one after a
// display change or a desktop switch, while the hand goes on shaking and the
// level stays at its ceiling: neither the cursor nor the level changes, so
// the image is not drawn again, and the screen must show the whole arrow
// all the same, with no pixel of the key or a tint of it.
TEST(MagnifierDesktopTest, ARepaintFromOutsideWhileTheHandShakesLeavesTheWholeArrow) {
  e2e::DeleteRunValue();
  e2e::MovePointer(kPlaces[0].x, kPlaces[0].y);
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  HWND overlay = soak::StartAndWaitUntilRunning(program, e2e::DefaultIniText(0));
  ASSERT_NE(overlay, nullptr);

  // The hand never rests from here to the last look: a pause would let the
  // level fall, and the fall would draw the image again.
  e2e::Shaker shake(kPlaces, 20);
  shake.Start();
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  // What was wrong at the last look with the overlay at the place.
  auto arrowAtThePlace = [&](std::string& last) {
    const POINT p = e2e::PointerPosition();
    if (p.x != kPictured.x || p.y != kPictured.y || !IsWindowVisible(overlay) || !e2e::OverlayAt(overlay, p)) {
      return false;
    }
    RECT o{};
    GetWindowRect(overlay, &o);
    last = e2e::EnlargedCursorDifference(o, arrow, 320);
    return last.empty();
  };
  std::string last = "the overlay never stood at the place looked at";
  ASSERT_TRUE(e2e::WaitFor([&] { return arrowAtThePlace(last); }, e2e::kDefaultTimeoutMs, 2))
      << "before the repaint: " << last;

  ASSERT_TRUE(RedrawWindow(overlay, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW));
  // Ten strokes on, the screen shows what the repaint left.
  const int strokes = shake.Strokes();
  e2e::WaitFor([&] { return shake.Strokes() >= strokes + 10; });
  last = "the overlay never stood at the place looked at";
  EXPECT_TRUE(e2e::WaitFor([&] { return arrowAtThePlace(last); }, e2e::kDefaultTimeoutMs, 2))
      << "after the repaint: " << last;
  shake.Stop();
  soak::CloseAndExpectCleanEnd(program, overlay);
}

}  // namespace
