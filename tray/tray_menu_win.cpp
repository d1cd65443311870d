// The tray pop-up menu and what its entries do.
#include "tray/tray_menu.h"

#include "app/lifecycle.h"
#include "platform/unique_handle.h"
#include "settings/settings_window.h"
#include "tray/tray_icon.h"
#include "tray/tray_texts.h"

namespace {

// The menu opens with its top-right corner this far left of and above the pointer.
constexpr int kMenuOffset = 5;

// The window that had the foreground before the menu took it, kept for the
// command chosen from the menu; null when no command waits to give it back.
HWND g_foregroundBeforeMenu = nullptr;

// Whether the window that had the foreground is there to have it back.
bool CanTakeItBack(HWND window) { return window != nullptr && window != OverlayWindow && IsWindow(window) != FALSE; }

// The menu leaves the hidden overlay in the foreground with the keyboard
// focus: what the user types next would go nowhere, and an Esc would close
// the program.
void GiveForegroundBack(HWND window) {
  if (CanTakeItBack(window) && GetForegroundWindow() == OverlayWindow) SetForegroundWindow(window);
}

// Whether a window of this program other than the overlay has the
// foreground: one that a command opened or brought forward, which keeps it.
bool OwnWindowInTheForeground() {
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return foreground != nullptr && foreground != OverlayWindow && process == GetCurrentProcessId();
}

// After a command whose box or window has closed: the system has handed the
// foreground to the next window in the z-order, which need not be the one
// the user was typing in.
void GiveForegroundBackAfterCommand(HWND window) {
  if (CanTakeItBack(window) && GetForegroundWindow() != window && !OwnWindowInTheForeground()) {
    SetForegroundWindow(window);
  }
}

// A chosen entry is posted as WM_COMMAND before TrackPopupMenu returns.
// Posted messages only: peeking must not run a message sent meanwhile.
bool MenuCommandQueued() {
  MSG msg;
  return PeekMessageA(&msg, OverlayWindow, WM_COMMAND, WM_COMMAND, PM_NOREMOVE | PM_QS_POSTMESSAGE) != FALSE;
}

// What each command of 托盘菜单 does; a new command has no action until its
// case is here (the compiler asks for it).
void RunTrayCommand(TrayCommand command) {
  switch (command) {
    case TrayCommand::Settings:
      OpenSettingsWindow();
      return;
    case TrayCommand::Help:
      ShowHelpBox();
      return;
    case TrayCommand::About:
      ShowAboutBox();
      return;
    case TrayCommand::Exit:
      ExitProgram();
  }
}

}  // namespace

void OnTrayEvent(int32_t code) {
  // Only the right button opens the menu; left clicks do nothing.
  if (code == 3) ShowTrayMenu();
}

void ShowTrayMenu() {
  platform::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  for (const TrayMenuEntry& entry : 托盘菜单) {
    if (IsSeparator(entry)) {
      AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu.get(), MF_STRING, TrayCommandId(entry.command), entry.text);
    }
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  HWND foregroundBefore = GetForegroundWindow();
  // Without being foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(OverlayWindow);
  // No TPM_RETURNCMD: a choice arrives as WM_COMMAND once the pop-up is gone.
  // TPM_LEFTBUTTON and TPM_TOPALIGN are both 0: named for the menu they make.
  // NOLINTNEXTLINE(misc-redundant-expression)
  TrackPopupMenu(menu.get(), TPM_RIGHTALIGN | TPM_LEFTBUTTON | TPM_TOPALIGN, pointer.x - kMenuOffset,
                 pointer.y - kMenuOffset, 0, OverlayWindow, nullptr);
  // Makes the window process a message, so a second right click opens the
  // menu again instead of being swallowed.
  PostMessageA(OverlayWindow, WM_NULL, 0, 0);
  menu.reset();
  // A chosen command gives the foreground back once it has run, so that the
  // settings window or box it opens is not robbed of it.
  if (MenuCommandQueued()) {
    g_foregroundBeforeMenu = foregroundBefore;
  } else {
    GiveForegroundBack(foregroundBefore);
  }
}

bool OnTrayCommand(UINT commandId) {
  for (const TrayMenuEntry& entry : 托盘菜单) {
    if (!IsSeparator(entry) && TrayCommandId(entry.command) == commandId) {
      // Taken first: a menu opened again while this command runs keeps its own.
      HWND foregroundBefore = g_foregroundBeforeMenu;
      g_foregroundBeforeMenu = nullptr;
      RunTrayCommand(entry.command);
      GiveForegroundBackAfterCommand(foregroundBefore);
      return true;
    }
  }
  return false;
}

void ExitProgram() {
  // EndProgram ends the process at once, so the icon must go first.
  RemoveTrayIcon();
  EndProgram(0);
}

void ShowHelpBox() { MessageBoxA(nullptr, kHelpText, kHelpCaption, MB_OK | MB_TASKMODAL); }

void ShowAboutBox() { MessageBoxA(nullptr, kAboutText, kAboutCaption, MB_OK | MB_TASKMODAL); }
