// The tray icon and its menu against the real user32 and the real
// notification area: the record the shell gets, one live icon handle per
// ShowTrayIcon, the re-add on
// "TaskbarCreated", the icon made from good and broken ICO bytes, and the
// pop-up menu read from its own HMENU while it is open.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "resources/tray_icon_image.h"
#include "tray/tray_icon.h"
#include "tests/common/tray_probe.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/tray_support.h"
#include "tray/tray_menu.h"

namespace {

// --- what the shell was told -------------------------------------------------

// For the tests that read the records themselves: each call is recorded and,
// unless the test plays a missing taskbar, handed on to the real shell.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAA data;  // the first cbSize bytes as passed, the rest zero
};

std::vector<ShellCall> g_shellCalls;
bool g_taskbarMissing = false;

BOOL WINAPI RecordShellCall(DWORD message, PNOTIFYICONDATAA data) {
  ShellCall call{};
  call.message = message;
  std::memcpy(&call.data, data, data->cbSize < sizeof(call.data) ? data->cbSize : sizeof(call.data));
  g_shellCalls.push_back(call);
  if (g_taskbarMissing) return FALSE;
  return platform::RealApi().Shell_NotifyIconA(message, data);
}

void RecordShellCalls() {
  g_shellCalls.clear();
  g_taskbarMissing = false;
  platform::Api().Shell_NotifyIconA = RecordShellCall;
}

using test_support::ShellHoldsIcon;

using tray_test::IconAlive;

// Width, height and bit depth of an icon's colour bitmap.
struct IconShape {
  LONG width = 0, height = 0;
  WORD bits = 0;
};
IconShape ShapeOf(HICON icon) {
  IconShape shape;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return shape;
  BITMAP colour{};
  if (info.hbmColor && GetObjectA(info.hbmColor, sizeof(colour), &colour)) {
    shape = {colour.bmWidth, colour.bmHeight, colour.bmBitsPixel};
  }
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return shape;
}

// --- OverlayWindow's own procedure --------------------------------------------

constexpr UINT_PTR kMenuTimer = 77;
constexpr UINT kEchoMessage = WM_APP + 5;

struct MenuSeen {
  int opened = 0;
  std::vector<UINT> types;  // MFT_STRING or MFT_SEPARATOR per item
  std::vector<std::string> texts;
  std::vector<UINT> ids;
  std::vector<UINT> states;
  HMENU menu = nullptr;
  RECT popup{};
  bool popupFound = false;
  std::vector<UINT> received;  // messages the base procedure got
};
MenuSeen g_seen;

BOOL CALLBACK FindPopup(HWND window, LPARAM) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof(cls));
  if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(window)) {
    GetWindowRect(window, &g_seen.popup);
    g_seen.popupFound = true;
  }
  return TRUE;
}

void ReadMenu(HMENU menu) {
  g_seen.menu = menu;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    MENUITEMINFOA item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE;
    item.dwTypeData = text;
    item.cch = sizeof(text) - 1;
    GetMenuItemInfoA(menu, i, TRUE, &item);
    g_seen.types.push_back(item.fType);
    g_seen.texts.push_back(text);
    g_seen.ids.push_back(item.wID);
    g_seen.states.push_back(item.fState);
  }
}

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.received.push_back(message);
  switch (message) {
    case WM_INITMENUPOPUP:
      ++g_seen.opened;
      ReadMenu(reinterpret_cast<HMENU>(wParam));
      // The menu runs a modal loop of its own; a timer gets us back in there.
      SetTimer(window, kMenuTimer, 50, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == kMenuTimer) {
        EnumThreadWindows(GetCurrentThreadId(), FindPopup, 0);
        if (g_seen.popupFound) {
          KillTimer(window, kMenuTimer);
          EndMenu();
        }
        return 0;
      }
      break;
    case kEchoMessage:
      return 1234;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The stand-in for the program's main windows, with the procedure above as
// OverlayWindow's own.
class TrayTest : public test_support::MainWindowTest {
 protected:
  TrayTest() : MainWindowTest(StandInProc) {}
  void SetUp() override {
    MainWindowTest::SetUp();
    g_seen = MenuSeen{};
  }

  void InstallOverlayProc() { m_main.InstallOverlayProc(); }

  std::vector<MSG> TakeQueuedMessages() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, OverlayWindow, 0, 0, PM_REMOVE)) out.push_back(msg);
    return out;
  }
};

TEST_F(TrayTest, ShowTrayIconHandsTheShellThe88ByteRecordWithIconAndTip) {
  RecordShellCalls();
  ShowTrayIcon();
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));
  ASSERT_EQ(g_shellCalls.size(), 1u);  // nothing to delete on the first showing
  const ShellCall& add = g_shellCalls[0];
  EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(add.data.cbSize, 88u);
  EXPECT_EQ(add.data.hWnd, OverlayWindow);
  EXPECT_EQ(add.data.uID, 100u);
  EXPECT_EQ(add.data.uFlags, 7u);
  EXPECT_EQ(add.data.uCallbackMessage, 0x8064u);
  EXPECT_EQ(add.data.hIcon, CurrentTrayIcon());
  const std::string tip = "嘿，我的光标在哪";
  EXPECT_EQ(std::string(add.data.szTip), tip);
  // Zero-filled after the text: no stray bytes of an earlier record.
  for (size_t i = tip.size(); i < sizeof(add.data.szTip); ++i) EXPECT_EQ(add.data.szTip[i], 0) << i;

  const IconShape shape = ShapeOf(CurrentTrayIcon());
  EXPECT_EQ(shape.width, 128);
  EXPECT_EQ(shape.height, 128);
  EXPECT_EQ(shape.bits, 32);
}

TEST_F(TrayTest, EachShowLeavesExactlyOneLiveIconAndRemoveDestroysIt) {
  RecordShellCalls();
  std::vector<HICON> shown;
  for (int i = 0; i < 5; ++i) {
    ShowTrayIcon();
    shown.push_back(CurrentTrayIcon());
    for (size_t j = 0; j + 1 < shown.size(); ++j) EXPECT_FALSE(IconAlive(shown[j])) << "round " << i << " icon " << j;
    EXPECT_TRUE(IconAlive(shown.back()));
    // The add after the delete took: the notification area holds the icon.
    EXPECT_TRUE(ShellHoldsIcon(OverlayWindow)) << "round " << i;
  }
  // Delete before add each time after the first, with the same identity.
  ASSERT_EQ(g_shellCalls.size(), 9u);
  for (size_t i = 1; i < g_shellCalls.size(); i += 2) {
    EXPECT_EQ(g_shellCalls[i].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(g_shellCalls[i].data.uFlags, 0u);
    EXPECT_EQ(g_shellCalls[i].data.uID, 100u);
    EXPECT_EQ(g_shellCalls[i].data.hWnd, OverlayWindow);
    EXPECT_EQ(g_shellCalls[i + 1].message, static_cast<DWORD>(NIM_ADD));
  }

  RemoveTrayIcon();
  EXPECT_FALSE(IconAlive(shown.back()));
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  ASSERT_EQ(g_shellCalls.size(), 10u);
  EXPECT_EQ(g_shellCalls.back().message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(g_shellCalls.back().data.cbSize, 88u);

  RemoveTrayIcon();  // no icon: the shell is not asked again
  EXPECT_EQ(g_shellCalls.size(), 10u);
}

TEST_F(TrayTest, WithoutATaskbarTheIconWaitsForTaskbarCreated) {
  RecordShellCalls();
  g_taskbarMissing = true;
  ShowTrayIcon();
  HICON first = CurrentTrayIcon();
  EXPECT_TRUE(IconAlive(first));  // kept, so the next removal destroys it
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));

  InstallOverlayProc();
  g_taskbarMissing = false;
  g_shellCalls.clear();
  SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
  ASSERT_EQ(g_shellCalls.size(), 2u);
  EXPECT_EQ(g_shellCalls[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(g_shellCalls[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_FALSE(IconAlive(first));
  EXPECT_TRUE(IconAlive(CurrentTrayIcon()));
  EXPECT_EQ(g_shellCalls[1].data.hIcon, CurrentTrayIcon());
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));
}

TEST_F(TrayTest, ClosingRemovesTheIconWhileTheWindowStandsAndDestroyingFindsNothingLeft) {
  RecordShellCalls();
  ShowTrayIcon();
  HICON icon = CurrentTrayIcon();
  ASSERT_TRUE(ShellHoldsIcon(OverlayWindow));
  g_shellCalls.clear();
  OnOverlayCanClose();
  EXPECT_TRUE(IsWindow(OverlayWindow));
  ASSERT_EQ(g_shellCalls.size(), 1u);
  EXPECT_EQ(g_shellCalls[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(g_shellCalls[0].data.hWnd, OverlayWindow);
  EXPECT_EQ(g_shellCalls[0].data.uID, 100u);
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  EXPECT_FALSE(IconAlive(icon));
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
  // With the icon gone, destroying tells the shell nothing more.
  OnOverlayDestroying();
  EXPECT_EQ(g_shellCalls.size(), 1u) << "destroying sent the shell another call";
  EXPECT_FALSE(ShellHoldsIcon(OverlayWindow));
  EXPECT_EQ(CurrentTrayIcon(), nullptr);
}

TEST_F(TrayTest, OverlayWindowProcPassesEveryMessageOn) {
  InstallOverlayProc();
  g_seen.received.clear();
  EXPECT_EQ(SendMessageA(OverlayWindow, kEchoMessage, 0, 0), 1234);
  SendMessageA(OverlayWindow, TaskbarCreatedMessage, 0, 0);
  ASSERT_EQ(g_seen.received.size(), 2u);
  EXPECT_EQ(g_seen.received[0], kEchoMessage);
  EXPECT_EQ(g_seen.received[1], TaskbarCreatedMessage);  // the taskbar message too
  EXPECT_TRUE(ShellHoldsIcon(OverlayWindow));            // and it added the icon
}

TEST_F(TrayTest, OnlyTheRightButtonEventOpensTheMenu) {
  SetCursorPos(1000, 600);
  OnTrayEvent(1);
  OnTrayEvent(2);
  OnTrayEvent(0);
  EXPECT_EQ(g_seen.opened, 0);
  OnTrayEvent(3);
  EXPECT_EQ(g_seen.opened, 1);
}

TEST_F(TrayTest, TheMenuHasTheEntriesOfItsTableOpensAtThePointerAndIsDestroyed) {
  SetCursorPos(1000, 600);
  ShowTrayMenu();
  ASSERT_EQ(g_seen.opened, 1);

  // 托盘菜单 top to bottom (tests/native/test_tray_menu_shape.cpp pins it):
  // a "-" a separator, which reads back without text or identifier.
  std::vector<std::string> texts;
  std::vector<UINT> types, ids;
  for (const TrayMenuEntry& entry : 托盘菜单) {
    texts.push_back(IsSeparator(entry) ? "" : entry.text);
    types.push_back(IsSeparator(entry) ? MFT_SEPARATOR : MFT_STRING);
    ids.push_back(TrayCommandId(entry.command));
  }
  ASSERT_EQ(g_seen.texts.size(), kTrayMenuEntryCount);
  EXPECT_EQ(g_seen.texts, texts);
  EXPECT_EQ(g_seen.types, types);
  // No entry greyed or ticked; commands carry their own identifiers.
  for (size_t i = 0; i < g_seen.states.size(); ++i) {
    if (types[i] != MFT_STRING) continue;  // separators may come back greyed
    EXPECT_EQ(g_seen.states[i] & (MFS_GRAYED | MFS_CHECKED), 0u) << texts[i];
  }
  EXPECT_EQ(g_seen.ids, ids);

  // Top-right corner 5 pixels left of and above the pointer.
  ASSERT_TRUE(g_seen.popupFound);
  EXPECT_EQ(g_seen.popup.right, 995);
  EXPECT_EQ(g_seen.popup.top, 595);

  // Once TrackPopupMenu is back: WM_NULL posted to the window, menu destroyed,
  // and a dismissed menu sends no command.
  EXPECT_FALSE(IsMenu(g_seen.menu));
  bool sawNull = false, sawCommand = false;
  for (const MSG& msg : TakeQueuedMessages()) {
    sawNull = sawNull || msg.message == WM_NULL;
    sawCommand = sawCommand || msg.message == WM_COMMAND;
  }
  EXPECT_TRUE(sawNull);
  EXPECT_FALSE(sawCommand);
}

TEST_F(TrayTest, CommandsThatAreNotOursAreLeftAlone) {
  // No command, far off, and just below and above the menu's own.
  UINT lowest = 0xFFFF, highest = 0;
  for (const TrayMenuEntry& entry : 托盘菜单) {
    if (IsSeparator(entry)) continue;
    lowest = std::min<UINT>(lowest, TrayCommandId(entry.command));
    highest = std::max<UINT>(highest, TrayCommandId(entry.command));
  }
  for (UINT id : {0u, 1u, lowest - 1, highest + 1, 0xFFFFu}) EXPECT_FALSE(OnTrayCommand(id)) << id;
}

// --- icons from ICO bytes ----------------------------------------------------

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A 32 x 32, 32-bit image: header, opaque grey pixels, empty mask.
Bytes Image32() {
  Bytes image(40 + 32 * 32 * 4 + 32 * 4, 0);
  Put32(image, 0, 40);
  Put32(image, 4, 32);
  Put32(image, 8, 64);
  Put16(image, 12, 1);
  Put16(image, 14, 32);
  for (size_t i = 40; i < 40 + 32 * 32 * 4; ++i) image[i] = 0x80;
  return image;
}

// An ICO file with the given (width byte, image bytes) entries.
Bytes MakeIco(const std::vector<std::pair<uint8_t, Bytes>>& entries) {
  Bytes file(6 + 16 * entries.size(), 0);
  Put16(file, 2, 1);
  Put16(file, 4, static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t entry = 6 + 16 * i;
    file[entry] = entries[i].first;
    file[entry + 1] = entries[i].first;
    Put16(file, entry + 4, 1);
    Put16(file, entry + 6, 32);
    Put32(file, entry + 8, static_cast<uint32_t>(entries[i].second.size()));
    Put32(file, entry + 12, static_cast<uint32_t>(file.size()));
    file.insert(file.end(), entries[i].second.begin(), entries[i].second.end());
  }
  return file;
}

TEST(IconFromIcoFile, TheProgramImageGivesA128PixelIcon) {
  HICON icon = IconFromIcoFile(TrayIconImage, kTrayIconImageSize);
  ASSERT_NE(icon, nullptr);
  const IconShape shape = ShapeOf(icon);
  EXPECT_EQ(shape.width, 128);
  EXPECT_EQ(shape.height, 128);
  EXPECT_EQ(shape.bits, 32);
  DestroyIcon(icon);
}

TEST(IconFromIcoFile, AnUnusableLastImageFallsBackToThe32PixelOne) {
  Bytes garbage = Image32();
  Put32(garbage, 0, 0x12345678);  // no header size any bitmap has
  const Bytes file = MakeIco({{32, Image32()}, {48, garbage}});
  HICON icon = IconFromIcoFile(file.data(), file.size());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ShapeOf(icon).width, 32);
  DestroyIcon(icon);
}

TEST(IconFromIcoFile, BrokenFilesGiveNoIcon) {
  Bytes garbage = Image32();
  Put32(garbage, 0, 0x12345678);
  const Bytes good = MakeIco({{32, Image32()}});
  Bytes truncated(good.begin(), good.begin() + good.size() / 2);
  Bytes badOffset = good;
  Put32(badOffset, 6 + 12, 0x7FFFFFF0u);
  Bytes notAnIcon = good;
  Put16(notAnIcon, 2, 7);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"truncated", truncated},
      {"offset outside the file", badOffset},
      {"not an icon file", notAnIcon},
      {"only an unusable image", MakeIco({{48, garbage}})},
      {"header only", Bytes(good.begin(), good.begin() + 6)},
  };
  for (const auto& c : cases) {
    HICON icon = IconFromIcoFile(c.file.data(), c.file.size());
    EXPECT_EQ(icon, nullptr) << c.what;
    if (icon) DestroyIcon(icon);
  }
}

}  // namespace
