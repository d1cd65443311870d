// One copy at a time, seen from outside: a second copy tells the user and
// ends, the first runs on untouched, and a copy started after the first has
// ended runs normally; a copy started while the first still waits in its
// first-run window, before its guard, runs on, and the first then ends at
// the later one's guard.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr const char* kEventName = "Quillfinch by Tarnwick";
constexpr const char* kMessageCaption = "友情提醒:";
constexpr const char* kMessageText = "本程序已经运行，鼠标光标只有1个，程序多开没有意义……";

bool EventExists() {
  // Closed at once: holding it would keep the name alive past the program.
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kEventName);
  if (!event) return false;
  CloseHandle(event);
  return true;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const char* className) {
  std::vector<HWND> found;
  for (HWND child = FindWindowExA(parent, nullptr, className, nullptr); child;
       child = FindWindowExA(parent, child, className, nullptr)) {
    found.push_back(child);
  }
  return found;
}

// The program's message box once it shows (its texts are set by then).
using e2e::VisibleMessageBoxOf;

struct WindowState {
  bool exists;
  bool visible;
  RECT rect;
  LONG exStyle;
};

WindowState StateOf(HWND window) {
  WindowState state{
      IsWindow(window) != FALSE, IsWindowVisible(window) != FALSE, {}, GetWindowLongA(window, GWL_EXSTYLE)};
  GetWindowRect(window, &state.rect);
  return state;
}

void ExpectSameState(const WindowState& before, const WindowState& after) {
  EXPECT_TRUE(after.exists);
  EXPECT_EQ(after.visible, before.visible);
  EXPECT_EQ(after.exStyle, before.exStyle);
  EXPECT_TRUE(EqualRect(&after.rect, &before.rect));
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    // A copy left over from elsewhere would turn every start into a second copy.
    ASSERT_TRUE(e2e::WaitFor([] { return !EventExists(); })) << "another copy of the program runs";
  }

  // Starts a copy with an INI of its own and waits until its start-up is
  // done: the icon, added after the guard, is in the notification area. At
  // every look until then, no box: the guard's box would stand before it.
  static void StartFirstCopy(e2e::ProgramUnderTest& program) {
    program.WriteIni(e2e::DefaultIniText(0));
    ASSERT_TRUE(program.Start());
    HWND overlay = program.WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    bool boxSeen = false;
    ASSERT_TRUE(e2e::WaitFor([&] {
      boxSeen = boxSeen || VisibleMessageBoxOf(program) != nullptr;
      return e2e::TrayIconShown(overlay) || !program.Running();
    }));
    EXPECT_FALSE(boxSeen) << "the only copy told the user it runs twice";
    ASSERT_TRUE(program.Running());
    EXPECT_TRUE(EventExists()) << "the first copy made no event";
  }

  static void CloseCopy(e2e::ProgramUnderTest& program) {
    ASSERT_TRUE(PostMessageA(program.FindWindowOfClass(kOverlayClass), WM_CLOSE, 0, 0));
    DWORD code = 1234;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
  }
};

TEST_F(SingleInstanceTest, SecondCopyTellsTheUserAndEndsWhileTheFirstRunsOn) {
  e2e::ProgramUnderTest first("SingleInstance_First");
  ASSERT_NO_FATAL_FAILURE(StartFirstCopy(first));
  HWND firstOverlay = first.FindWindowOfClass(kOverlayClass);
  const WindowState firstBefore = StateOf(firstOverlay);
  ASSERT_TRUE(e2e::TrayIconShown(firstOverlay));

  e2e::ProgramUnderTest second("SingleInstance_Second");
  second.WriteIni(e2e::DefaultIniText(0));
  ASSERT_TRUE(second.Start());
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (box = VisibleMessageBoxOf(second)) != nullptr; }));

  EXPECT_EQ(e2e::TopLevelWindowsOf(second.Pid(), "#32770").size(), 1u);
  EXPECT_EQ(e2e::WindowText(box), kMessageCaption);
  EXPECT_EQ(e2e::WindowText(GetDlgItem(box, 0xFFFF)), kMessageText);
  std::vector<HWND> buttons;
  for (HWND button : ChildrenOfClass(box, "Button")) {
    if (IsWindowVisible(button)) buttons.push_back(button);
  }
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(e2e::WindowText(buttons.front()), "确定");
  for (HWND label : ChildrenOfClass(box, "Static")) {
    // Windows leaves the icon control out; Wine keeps it, empty.
    const bool isIcon = (GetWindowLongA(label, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    EXPECT_FALSE(isIcon && SendMessageA(label, STM_GETICON, 0, 0) != 0) << "the box shows an icon";
  }
  e2e::SaveScreenshot("single_instance_second_copy");
  // The box stands at the guard, before the tray icon would be added.
  HWND secondOverlay = second.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(secondOverlay, nullptr);
  EXPECT_FALSE(e2e::TrayIconShown(secondOverlay, e2e::kTrayIconId));
  EXPECT_TRUE(first.Running());

  ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
  DWORD code = 1234;
  ASSERT_TRUE(second.WaitForExit(&code));
  EXPECT_EQ(code, 0u);

  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(EventExists());
  ExpectSameState(firstBefore, StateOf(firstOverlay));
  EXPECT_TRUE(e2e::TrayIconShown(firstOverlay)) << "the first copy lost its icon";
  ASSERT_NO_FATAL_FAILURE(CloseCopy(first));
}

TEST_F(SingleInstanceTest, ACopyStartedAfterTheFirstHasEndedRunsNormally) {
  e2e::ProgramUnderTest first("SingleInstance_Earlier");
  ASSERT_NO_FATAL_FAILURE(StartFirstCopy(first));
  ASSERT_NO_FATAL_FAILURE(CloseCopy(first));
  // The name goes with the last handle, that is with the first copy.
  ASSERT_TRUE(e2e::WaitFor([] { return !EventExists(); }));

  e2e::ProgramUnderTest later("SingleInstance_Later");
  ASSERT_NO_FATAL_FAILURE(StartFirstCopy(later));
  ASSERT_NO_FATAL_FAILURE(CloseCopy(later));
}

TEST_F(SingleInstanceTest, ACopyStartedUnderAFirstRunWindowRunsOnAndTheEarlierEndsWhenItsWindowCloses) {
  // No INI: the earlier copy opens its settings window before its guard runs.
  e2e::ProgramUnderTest earlier(e2e::TestFolderName());
  ASSERT_TRUE(earlier.Start());
  HWND firstRunWindow = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (firstRunWindow = e2e::VisibleSettingsWindow(earlier)) != nullptr; }));
  HWND earlierOverlay = earlier.FindWindowOfClass(kOverlayClass);
  ASSERT_NE(earlierOverlay, nullptr);

  // The later copy finds no event yet, so it passes the guard and runs on.
  e2e::ProgramUnderTest later(e2e::TestFolderName() + "_later");
  HWND laterOverlay = soak::StartAndWaitUntilRunning(later, e2e::DefaultIniText(0));
  ASSERT_NE(laterOverlay, nullptr);
  EXPECT_EQ(VisibleMessageBoxOf(later), nullptr);
  EXPECT_TRUE(soak::Answers(firstRunWindow));
  EXPECT_FALSE(e2e::TrayIconShown(earlierOverlay));

  // Once its window closes, the earlier copy meets the later one's guard.
  ASSERT_TRUE(e2e::PressSettingsOk(firstRunWindow));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (box = VisibleMessageBoxOf(earlier)) != nullptr; }));
  EXPECT_EQ(e2e::WindowText(GetDlgItem(box, 0xFFFF)), kMessageText);
  ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
  DWORD code = 1234;
  ASSERT_TRUE(earlier.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(e2e::TrayIconShown(earlierOverlay)) << "the copy that ended at the guard added an icon";

  EXPECT_TRUE(soak::Answers(laterOverlay));
  EXPECT_TRUE(e2e::TrayIconShown(laterOverlay));
  ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(later, laterOverlay));
}

}  // namespace
