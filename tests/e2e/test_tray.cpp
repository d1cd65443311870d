// The tray icon and its menu seen from outside: the icon and its tooltip in
// the taskbar, the menu a right click opens and what its entries do, the
// Help and About boxes, a taskbar restart, and the ways the icon goes away.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/count_check.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr UINT kTrayCallback = WM_APP + 100;
const std::string kTip = "嘿，我的光标在哪";

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

class TrayE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
    // Every copy of the program ends with its test, so no icon is left over.
    ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_program = std::make_unique<e2e::ProgramUnderTest>(std::string("Tray_") + info->name());
    m_program->WriteIni(e2e::DefaultIniText(0));
    m_screenBefore = e2e::ScreenPixels(Screen());
    ASSERT_TRUE(m_program->Start());
    m_overlay = m_program->WaitForOverlay();
    ASSERT_NE(m_overlay, nullptr);
    ASSERT_TRUE(e2e::WaitForTrayIconCount(1));
    m_icon = e2e::TrayIconsDrawn().front();
  }
  void TearDown() override {
    if (m_program) m_program->Kill();
    // Park the pointer where it opens nothing for the next test.
    e2e::ParkPointer();
  }

  DWORD Pid() const { return m_program->Pid(); }

  // Right-clicks the icon and waits for the menu; null when none opened.
  HWND OpenMenuFromIcon() { return e2e::OpenTrayMenu(Pid(), m_icon); }

  // Opens the menu from the icon and chooses the command with the keys.
  void Choose(TrayCommand command) {
    ASSERT_TRUE(e2e::ChooseFromTrayMenu(*m_program, m_icon, command)) << "no menu, or it did not close";
  }

  static RECT Screen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

  std::unique_ptr<e2e::ProgramUnderTest> m_program;
  HWND m_overlay = nullptr;
  RECT m_icon{};
  std::vector<DWORD> m_screenBefore;  // the whole screen before the start
};

// The smallest rectangle that holds every pixel that differs between two
// captures of the screen; empty when none does.
RECT ChangedArea(const std::vector<DWORD>& before, const std::vector<DWORD>& after, int width) {
  RECT area{width, static_cast<LONG>(before.size()), -1, -1};
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const LONG x = static_cast<LONG>(i % width), y = static_cast<LONG>(i / width);
    area =
        RECT{std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1), std::max(area.bottom, y + 1)};
  }
  return area.right < 0 ? RECT{} : area;
}

TEST_F(TrayE2E, TheIconSitsInTheNotificationAreaAndShowsItsTooltip) {
  // All that the start changed on the whole screen: the icon, at the right
  // end of the taskbar, and nothing else (no window, no taskbar button).
  const RECT changed = ChangedArea(m_screenBefore, e2e::ScreenPixels(Screen()), GetSystemMetrics(SM_CXSCREEN));
  HWND taskbar = e2e::WaitForTaskbar();
  RECT bar{};
  GetWindowRect(taskbar, &bar);
  ASSERT_FALSE(IsRectEmpty(&changed)) << "the start drew nothing on the screen";
  RECT inBar{};
  IntersectRect(&inBar, &changed, &bar);
  EXPECT_TRUE(EqualRect(&inBar, &changed)) << "changed outside the taskbar: " << changed.left << "," << changed.top
                                           << " - " << changed.right << "," << changed.bottom;
  const LONG barHeight = bar.bottom - bar.top;
  EXPECT_LE(changed.right - changed.left, barHeight) << "wider than an icon";
  EXPECT_GE(changed.right, bar.right - 4 * barHeight) << "not at the right end, where the notification area is";
  RECT overlap{};
  EXPECT_TRUE(IntersectRect(&overlap, &changed, &m_icon)) << "the icon found is not what changed";

  const POINT c = e2e::CentreOf(m_icon);
  e2e::MovePointer(c.x, c.y);
  std::string tip;
  EXPECT_TRUE(e2e::WaitFor([&] { return (tip = e2e::ShellTooltipShowing()) == kTip; })) << "tooltip: " << tip;
}

TEST_F(TrayE2E, LeftClicksOpenNothingAndARightClickOpensTheMenuLeftOfThePointer) {
  const POINT c = e2e::CentreOf(m_icon);
  e2e::ClickAt(c.x, c.y, e2e::Button::Left);
  e2e::ClickAt(c.x, c.y, e2e::Button::Left, 2);
  // The right click is handled after the left ones: once its menu is open,
  // the left clicks have been handled and must have opened nothing.
  e2e::ClickAt(c.x, c.y, e2e::Button::Right);
  HWND popup = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (popup = e2e::PopupMenuOf(Pid())) != nullptr; }));
  for (HWND window : e2e::AllTopLevelWindowsOf(Pid())) {
    if (window == popup) continue;
    EXPECT_FALSE(IsWindowVisible(window)) << e2e::ClassNameOf(window);
  }
  // Near the screen's bottom the menu cannot open below the pointer and goes
  // above it; its right edge stays 5 pixels left of the pointer.
  RECT menu{};
  GetWindowRect(popup, &menu);
  EXPECT_EQ(menu.right, c.x - 5);
  EXPECT_LE(menu.bottom, c.y);
  e2e::WaitUntilDrawn(popup);
  EXPECT_TRUE(e2e::SaveScreenshot("tray_menu"));

  // A click outside closes it and runs nothing.
  e2e::ClickAt(700, 400, e2e::Button::Left);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::PopupMenuOf(Pid()) == nullptr; }));
  for (HWND window : e2e::AllTopLevelWindowsOf(Pid()))
    EXPECT_FALSE(IsWindowVisible(window)) << e2e::ClassNameOf(window);
  EXPECT_TRUE(m_program->Running());
  EXPECT_EQ(e2e::TrayIconsDrawn().size(), 1u);
}

TEST_F(TrayE2E, WithRoomBelowTheMenuOpensWithItsTopRightCornerAtThePointerMinus5) {
  // What the shell sends for a right click, with the pointer in mid-screen.
  const POINT at{e2e::ScreenCentre().x + 40, e2e::ScreenCentre().y - 40};
  e2e::MovePointer(at.x, at.y);
  ASSERT_TRUE(e2e::WaitFor([&] {
    const POINT p = e2e::PointerPosition();
    return p.x == at.x && p.y == at.y;
  }));
  PostMessageA(m_overlay, kTrayCallback, 100, WM_RBUTTONUP);
  HWND popup = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] { return (popup = e2e::PopupMenuOf(Pid())) != nullptr; }));
  RECT menu{};
  GetWindowRect(popup, &menu);
  EXPECT_EQ(menu.right, at.x - 5);
  EXPECT_EQ(menu.top, at.y - 5);
  e2e::PressKeyInMenu(popup, VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::PopupMenuOf(Pid()) == nullptr; }));
}

TEST_F(TrayE2E, HelpShowsItsFiveParagraphsWithOneOkButton) {
  ASSERT_NO_FATAL_FAILURE(Choose(TrayCommand::Help));
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(Pid(), "帮助");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(box.text,
            "这是自用的小工具，如果不能满足您的需求，敬请谅解。\r\n\r\n"
            "不知道兼容性如何，不知道多屏、不同分辨率下如何哈。\r\n\r\n"
            "运行后然后晃鼠标即可看到鼠标变大，方便帮助你找到鼠标。\r\n\r\n"
            "如果觉得不够灵敏或者过于灵敏，可以自己通过设置不断调整尝试。\r\n\r\n"
            "就这样~");
  EXPECT_EQ(box.buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(box.hasIcon);
  EXPECT_EQ(box.owner, nullptr);

  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  EXPECT_TRUE(m_program->Running());
  EXPECT_EQ(e2e::TrayIconsDrawn().size(), 1u);
}

TEST_F(TrayE2E, AboutShowsNameRemarksShortcomingsVersionAndAuthor) {
  ASSERT_NO_FATAL_FAILURE(Choose(TrayCommand::About));
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(Pid(), "关于");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(
      box.text,
      "Quillfinch\r\n"
      "\r\n"
      "用过另一套桌面系统就会发现，人家在细枝末节上要用心得多。\r\n"
      "\r\n"
      "如今屏幕越来越大、分辨率越来越高，鼠标光标动不动就找不着了；系统却没有晃一晃就把光标放大的功能，"
      "自带的光标定位辅助也不太顶用。\r\n"
      "\r\n"
      "网上倒是有个同样思路的小工具，可在我这里怎么也用不起来。\r\n"
      "\r\n"
      "这个点子其实早就有了，后来想到一个简单的新做法，花两天时间就做出了这个小工具。\r\n"
      "\r\n"
      "目前已知的不足：\r\n"
      "1. 某些光标形状（比如向右的箭头）放大后会明显偏到一边，似乎没有哪个系统接口能告诉我光标是朝左还是朝右；\r\n"
      "2. 绘制没有做双缓冲，可能会有闪烁。\r\n"
      "\r\n"
      "\r\n"
      "v1.0 2021-3-14 11:27:27\r\n"
      "\r\n"
      "By Tarnwick");
  EXPECT_EQ(box.buttons, std::vector<std::string>{"确定"});
  EXPECT_FALSE(box.hasIcon);
  EXPECT_EQ(box.owner, nullptr);

  const std::vector<std::string> lines = SplitLines(box.text);
  ASSERT_EQ(lines.size(), 18u) << box.text;
  EXPECT_EQ(lines[0], "Quillfinch");
  for (size_t remark : {2u, 4u, 6u, 8u}) {
    EXPECT_FALSE(lines[remark].empty()) << remark;
    EXPECT_EQ(lines[remark + 1], "") << remark + 1;
  }
  EXPECT_EQ(lines[1], "");
  EXPECT_FALSE(lines[10].empty());
  EXPECT_EQ(lines[11].substr(0, 2), "1.");
  EXPECT_EQ(lines[12].substr(0, 2), "2.");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "v1.0 2021-3-14 11:27:27");
  EXPECT_EQ(lines[16], "");
  EXPECT_EQ(lines[17], "By Tarnwick");

  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  EXPECT_TRUE(m_program->Running());
}

TEST_F(TrayE2E, ExitRemovesTheIconAndEndsWithCode0) {
  // The last entry, chosen with the mouse the way a user does.
  HWND popup = OpenMenuFromIcon();
  ASSERT_NE(popup, nullptr);
  RECT menu{};
  GetWindowRect(popup, &menu);
  e2e::ClickAt((menu.left + menu.right) / 2, menu.bottom - 8, e2e::Button::Left);
  DWORD code = 1234;
  ASSERT_TRUE(m_program->WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(e2e::WaitForTrayIconCount(0));
}

TEST_F(TrayE2E, ExitChosenWithTheKeysRemovesTheIconAndEndsWithCode0) {
  // The keys skip the separators on their way down to the last entry.
  ASSERT_NO_FATAL_FAILURE(Choose(TrayCommand::Exit));
  DWORD code = 1234;
  ASSERT_TRUE(m_program->WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(e2e::WaitForTrayIconCount(0));
}

TEST_F(TrayE2E, CloseRemovesTheIconAndEndsWithCode0) {
  ASSERT_TRUE(PostMessageA(m_overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(m_program->WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(e2e::WaitForTrayIconCount(0));
}

TEST_F(TrayE2E, AHundredTaskbarRestartsLeaveOneIconAndOneLiveHandle) {
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  auto broadcast = [&](int times) {
    for (int i = 0; i < times; ++i) {
      SendMessageTimeoutA(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    }
  };
  // A first round lets the allocators settle; the second is measured. Each
  // icon leaked would keep its 128 x 128 x 32-bit bitmaps, 64 KiB and more.
  broadcast(100);
  const e2e::ProcessFigures before = e2e::FiguresOf(Pid());
  broadcast(100);
  const e2e::ProcessFigures after = e2e::FiguresOf(Pid());
  ASSERT_GT(before.privateBytes, 0u);
  EXPECT_LT(after.privateBytes, before.privateBytes + 100 * 65536 / 2)
      << "grew from " << before.privateBytes << " to " << after.privateBytes;
  // Windows counts the handles themselves; this Wine answers 0 there.
  if (test_support::CountAnswered("USER objects", before.userObjects, after.userObjects)) {
    EXPECT_EQ(after.userObjects, before.userObjects);
  }
  if (test_support::CountAnswered("GDI objects", before.gdiObjects, after.gdiObjects)) {
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  }

  EXPECT_TRUE(e2e::WaitForTrayIconCount(1));
  EXPECT_TRUE(m_program->Running());
  // The icon that is left is ours and still answers.
  HWND popup = OpenMenuFromIcon();
  ASSERT_NE(popup, nullptr);
  e2e::PressKeyInMenu(popup, VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::PopupMenuOf(Pid()) == nullptr; }));
}

}  // namespace
