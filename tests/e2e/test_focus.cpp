// Nothing the user types gets lost to the hidden overlay: after the tray menu
// closes, and after a box or the settings window it opened has closed, the
// keyboard is back with the window the user was typing in, and the program
// still runs; also when another window lies above that one in the z-order.
// A window the user chose while the box was open keeps the keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/driver.h"
#include "tests/e2e/focus_support.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

// How the menu is left: dismissed with Esc, or an entry chosen with the
// keys whose box is then closed with its OK button.
struct MenuRoute {
  const char* name;
  std::optional<TrayCommand> entry;  // none: Esc dismisses the menu
  const char* caption;               // the box the entry shows
};

const MenuRoute kRoutes[] = {
    {"EscDismissesTheMenu", std::nullopt, nullptr},
    {"HelpAndItsOk", TrayCommand::Help, "帮助"},
    {"AboutAndItsOk", TrayCommand::About, "关于"},
};

void PrintTo(const MenuRoute& route, std::ostream* out) { *out << route.name; }

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

class FocusAfterTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    ASSERT_NE(e2e::WaitForTaskbar(), nullptr);
    ASSERT_TRUE(e2e::WaitForTrayIconCount(0)) << "an icon of something else is in the notification area";
    m_program.WriteIni(e2e::DefaultIniText(0));
    ASSERT_TRUE(m_program.Start());
    m_overlay = m_program.WaitForOverlay();
    ASSERT_NE(m_overlay, nullptr);
    ASSERT_TRUE(e2e::WaitForTrayIconCount(1));
    m_icon = e2e::TrayIconsDrawn().front();
    ASSERT_TRUE(m_editor.TakeFocus()) << "the driver's window did not get the focus";
    // A second window of the driver next in the z-order, above the editor
    // but not active: when a box or window of the program closes, the system
    // hands the foreground to the next window in the z-order, here this one,
    // and only the program's give-back brings it to the window the user had.
    ASSERT_TRUE(SetWindowPos(m_neighbour.Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    ASSERT_TRUE(m_editor.HasFocus()) << "raising the neighbour took the focus";
  }
  void TearDown() override {
    m_program.Kill();
    e2e::ParkPointer();
  }

  // Right-clicks the icon and waits for the menu; null when none opened,
  // with what was seen instead.
  HWND OpenMenu() {
    const POINT c = e2e::CentreOf(m_icon);
    HWND popup = e2e::OpenTrayMenu(m_program.Pid(), m_icon);
    if (!popup) {
      const POINT p = e2e::PointerPosition();
      ADD_FAILURE() << "no menu after a right click at " << c.x << "," << c.y << " (pointer now at " << p.x << ","
                    << p.y << "); icons drawn: " << e2e::TrayIconsDrawn().size()
                    << "; foreground: " << e2e::ClassNameOf(GetForegroundWindow()) << " of process "
                    << ProcessOf(GetForegroundWindow()) << " (the program is " << m_program.Pid() << ")";
    }
    return popup;
  }

  // The driver's window gets the keyboard back (the program hands it over a
  // moment after its menu or box has gone, as a user sees it), the letters
  // typed then arrive in its edit control, and the program runs on with its
  // icon.
  void ExpectTypingReachesTheEditor(const std::string& keys) { ExpectTypingReaches(m_editor, keys); }
  void ExpectTypingReaches(const e2e::TypingWindow& window, const std::string& keys) {
    ASSERT_TRUE(e2e::WaitFor([&] { return window.HasFocus(); }))
        << "the foreground window is " << e2e::ClassNameOf(GetForegroundWindow())
        << (GetForegroundWindow() == m_editor.Window() ? " (the editor)" : "")
        << (GetForegroundWindow() == m_neighbour.Window() ? " (the neighbour)" : "") << " of process "
        << ProcessOf(GetForegroundWindow()) << " (the program is " << m_program.Pid() << ")";
    const std::string before = window.Text();
    e2e::TypeKeys(keys);
    std::string text;
    EXPECT_TRUE(e2e::WaitFor([&] { return (text = window.Text()) == before + keys; }))
        << "the edit control holds '" << text << "'";
    EXPECT_TRUE(m_program.Running());
    EXPECT_TRUE(e2e::TrayIconShown(m_overlay));
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
  // Below the editor and clear of the settings window and the tray menu.
  e2e::TypingWindow m_neighbour{{80, 320}};
  e2e::TypingWindow m_editor;
  HWND m_overlay = nullptr;
  RECT m_icon{};
};

class FocusAfterMenuTest : public FocusAfterTrayTest, public ::testing::WithParamInterface<MenuRoute> {};

TEST_P(FocusAfterMenuTest, TypingGoesBackToTheWindowThatHadTheFocus) {
  const MenuRoute& route = GetParam();
  HWND popup = OpenMenu();
  ASSERT_NE(popup, nullptr);
  if (route.entry) {
    e2e::ChooseInMenu(popup, *route.entry);
  } else {
    e2e::PressKeyInMenu(popup, VK_ESCAPE);
  }
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::PopupMenuOf(m_program.Pid()) == nullptr; }));
  if (route.caption) {
    const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(m_program.Pid(), route.caption);
    ASSERT_NE(box.window, nullptr);
    // The box has the keyboard while it is open.
    EXPECT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == box.window; }));
    e2e::PressOk(box.window);
    ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTypingReachesTheEditor("qf7"));
  // And again, with the menu opened a second time the same way.
  popup = OpenMenu();
  ASSERT_NE(popup, nullptr);
  e2e::PressKeyInMenu(popup, VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::PopupMenuOf(m_program.Pid()) == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(ExpectTypingReachesTheEditor("x2"));
}

INSTANTIATE_TEST_SUITE_P(, FocusAfterMenuTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<MenuRoute>& info) { return std::string(info.param.name); });

TEST_F(FocusAfterTrayTest, AWindowTheUserChoseWhileTheBoxWasOpenKeepsTheKeyboardWhenTheBoxClosesBehindIt) {
  HWND popup = OpenMenu();
  ASSERT_NE(popup, nullptr);
  e2e::ChooseInMenu(popup, TrayCommand::Help);
  const e2e::MessageBoxSeen box = e2e::WaitForMessageBox(m_program.Pid(), "帮助");
  ASSERT_NE(box.window, nullptr);
  ASSERT_TRUE(e2e::WaitFor([&] { return GetForegroundWindow() == box.window; }));
  // The user clicks into another window; the box is then closed behind it
  // (from its taskbar button, say).
  ASSERT_TRUE(m_neighbour.TakeFocus()) << "the click did not give the other window the focus";
  e2e::PressOk(box.window);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(box.window); }));
  // Once the program is back in its message loop, its command has ended and
  // given back whatever it gives back.
  DWORD_PTR ignored = 0;
  ASSERT_NE(SendMessageTimeoutA(m_overlay, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, e2e::kDefaultTimeoutMs, &ignored), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectTypingReaches(m_neighbour, "n4"));
  EXPECT_EQ(m_editor.Text(), "") << "the keys went to the window the user had before the menu";
}

TEST_F(FocusAfterTrayTest, TheSettingsWindowKeepsTheKeyboardWhileOpenAndGivesItBackWhenClosed) {
  HWND popup = OpenMenu();
  ASSERT_NE(popup, nullptr);
  e2e::ChooseInMenu(popup, TrayCommand::Settings);
  HWND settings = nullptr;
  ASSERT_TRUE(e2e::WaitFor([&] {
    settings = m_program.FindWindowOfClass(kSettingsWindowClass);
    return settings && IsWindowVisible(settings) && GetForegroundWindow() == settings;
  })) << "the settings window did not take the foreground";
  // Esc typed now reaches the settings window and closes it (not the
  // program, as it would if the keyboard were with the overlay).
  e2e::PressKey(VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(settings); })) << "Esc did not reach the settings window";
  EXPECT_EQ(m_editor.Text(), "");
  ASSERT_NO_FATAL_FAILURE(ExpectTypingReachesTheEditor("s9"));
}

}  // namespace
