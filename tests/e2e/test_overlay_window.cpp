// OverlayWindow of a started copy seen from outside: once start-up is done
// it is hidden, topmost, 256 x 256 in the middle of the screen, without a
// menu, owned by a hidden tool window so that it has no taskbar button, and
// covered whole by its canvas; closing it ends the program with exit code 0.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/driver.h"

namespace {

class OverlayWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
};

TEST_F(OverlayWindowE2E, StartsHiddenTopmostWithoutTaskbarButtonAndEndsOnClose) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  program.WriteIni(e2e::DefaultIniText(0));
  ASSERT_TRUE(program.Start());
  HWND overlay = program.WaitForOverlay();
  ASSERT_NE(overlay, nullptr);
  // Start-up has finished once the tray procedure stands in front; give the
  // sequence time to reach its end, then look at the window.
  ASSERT_TRUE(e2e::WaitFor([&] { return (GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }));

  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(IsWindowVisible(overlay));
  EXPECT_TRUE(GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // An owned window never gets a taskbar button; the owner is never shown.
  HWND owner = GetWindow(overlay, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_TRUE(GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  RECT r{};
  GetWindowRect(overlay, &r);
  EXPECT_EQ(r.right - r.left, 256);
  EXPECT_EQ(r.bottom - r.top, 256);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 256) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 256) / 2);
  EXPECT_EQ(GetMenu(overlay), nullptr);
  // The canvas covers the whole window: no strip of the overlay itself,
  // which the key colour does not clear, shows beside the image.
  HWND canvas = FindWindowExA(overlay, nullptr, kCanvasClass, nullptr);
  ASSERT_NE(canvas, nullptr);
  RECT c{};
  GetWindowRect(canvas, &c);
  EXPECT_EQ(c.left, r.left);
  EXPECT_EQ(c.top, r.top);
  EXPECT_EQ(c.right, r.right);
  EXPECT_EQ(c.bottom, r.bottom);

  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
