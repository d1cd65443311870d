// The magnifier over the bare desktop on a first start, while the settings
// window that such a start opens stays in front: the screen shows the
// enlarged arrow at the pointer, as after any other start.
//
// Under Wine, GetCursorInfo reports the cursor that the thread of the
// window in front last set, and none while that thread has set none: the
// program's UI thread sets its arrow once the pointer has been over one of
// its windows. Windows reports the cursor on the screen, the arrow over the
// desktop, at once. So the pointer first rests over the settings window
// until the system reports a cursor, as a user's pointer that has passed
// over the window leaves it; the pointer is elsewhere when the window opens,
// so nothing else sets it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/shake_support.h"

namespace {

bool CursorReported() {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  return GetCursorInfo(&info) && info.flags == CURSOR_SHOWING && info.hCursor != nullptr;
}

TEST(MagnifierFirstStartDesktopTest, WithTheSettingsWindowInFrontAShakeOverTheDesktopShowsTheEnlargedArrow) {
  e2e::DeleteRunValue();
  const std::vector<POINT> places = e2e::DesktopPlaces();
  // Where the shake is looked at: the overlay lies wholly over the desktop.
  const POINT lookedAt = places[3];
  e2e::MovePointer(places[0].x, places[0].y);
  // No INI beside the copy: a first start, which opens the settings window.
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  ASSERT_TRUE(program.Start());
  HWND settings = e2e::WaitForSettingsWindow(program);
  ASSERT_NE(settings, nullptr);
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == settings; })) << "the settings window is not in front";
  RECT window{};
  GetWindowRect(settings, &window);
  for (const POINT& p : places) {
    ASSERT_FALSE(PtInRect(&window, p)) << "(" << p.x << ", " << p.y << ") lies on the settings window";
  }

  // Once over the window, then over the desktop only.
  e2e::MovePointer((window.left + window.right) / 2, (window.top + window.bottom) / 2);
  ASSERT_TRUE(e2e::WaitFor(CursorReported)) << "no cursor reported with the pointer over the settings window";

  // A stroke every 20 ms holds the level at 20: the arrow drawn at 320
  // pixels, of which the canvas shows 256.
  e2e::Shaker shake(places, 20);
  const std::string missing = e2e::ShakeUntilArrowShowsAt(shake, overlay, lookedAt, 320);
  EXPECT_TRUE(missing.empty()) << missing;
  EXPECT_TRUE(IsWindowVisible(settings)) << "the settings window closed";
  EXPECT_EQ(GetForegroundWindow(), settings) << "the settings window is no longer in front";

  // The shake is over; the pointer rests and the overlay goes.
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(overlay); })) << "still shown with a calm mouse";
  PostMessageA(settings, WM_CLOSE, 0, 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); }));
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
