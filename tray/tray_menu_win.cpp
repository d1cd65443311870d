// The tray pop-up menu and what its entries do.
#include "tray/tray_menu.h"

#include "app/lifecycle.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/settings_window.h"
#include "tray/tray_icon.h"
#include "tray/tray_texts.h"

namespace {

// The menu opens with its top-right corner this far left of and above the pointer.
constexpr int kMenuOffset = 5;

// Who has the keyboard after the menu and its command.
//
// The menu needs the foreground: TrackPopupMenu's menu closes on a click
// elsewhere only when its owner is the foreground window, so the hidden
// overlay takes it first, and would keep it with the keyboard focus after
// the menu: what the user typed next would go nowhere, and an Esc would
// close the program. So the window the user was typing in before the menu
// gets the keyboard back:
//   - when the menu closes without a command, if the overlay still has the
//     foreground; a click that dismissed it on another window gave that one
//     the foreground, and it keeps it;
//   - once a chosen command has run (its box or window has closed), if no
//     window of this program has the foreground (one the command opened or
//     brought forward keeps it), unless the user has chosen another window
//     meanwhile.
// Why the second is needed and is allowed: a box or window that closes
// while it is the active window has the system activate another top-level
// window in its place, the next in the z-order that can take it, of
// whatever program (its owner comes first, but ours is hidden); that need
// not be the one the user was typing in. SetForegroundWindow is allowed to
// hand the foreground on then: the program is the foreground process, or
// received the last input (the click or key that closed its window), two of
// the conditions its documentation lists.
// Why the exception: a window the user chose while the command's window
// was open is the user's. Its program took the foreground by the user's
// input; the command's window, when it closes behind it, hands nothing on;
// and a SetForegroundWindow of ours would be refused by the foreground lock,
// the program being neither the foreground process nor the one that
// received the last input, and would flash the other window's taskbar button
// instead (Wine, which keeps no such lock, would take the keyboard from the
// user's window). So then the program leaves the foreground where the user
// and the system put it, also after a user who came back to answer the box:
// the system hands the foreground back down the z-order, to the window the
// user was in last.
// How the program knows: every top-level window of the program is told when
// the program loses the foreground to another (WM_ACTIVATEAPP with FALSE),
// also as the command's window closes and the system hands the foreground
// on. At each, while a command runs, the overlay posts itself a note
// (kForegroundLeftNote). A note that a loop of the command still dispatches
// (its box's or window's, posted messages coming before input and timers)
// means that the loop ran on after the foreground had gone to another
// program: the user chose that window while the command's window was open.
// The loss that comes with the close is told within the close, after the
// loop's last message (so under Wine), or later, where the system tells a
// thread of it through its queue, in the next loop's first look there;
// either way its note is dispatched only after the command has returned,
// when no command waits for it. (Wine sends no foreground WinEvents, and a
// WinEvent of the close would need the same care.)

// The window that had the foreground before the menu took it, kept for the
// command chosen from the menu; null when no command waits to give it back.
HWND g_foregroundBeforeMenu = nullptr;

// A command chosen from the menu, while it runs; a menu opened again from
// the icon while the settings window is open runs its command inside that
// one, so they nest.
struct RunningCommand {
  WPARAM number;                        // what its notes carry
  bool userChoseAnotherWindow = false;  // a note of it, or of one inside it, came back
  RunningCommand* outer = nullptr;
};
RunningCommand* g_runningCommand = nullptr;
WPARAM g_commandsRun = 0;

// Whether the window that had the foreground is there to have it back.
bool CanTakeItBack(HWND window) { return window != nullptr && window != OverlayWindow && IsWindow(window) != FALSE; }

void GiveForegroundBack(HWND window) {
  if (CanTakeItBack(window) && GetForegroundWindow() == OverlayWindow) platform::Api().SetForegroundWindow(window);
}

// Whether a window of this program other than the overlay has the
// foreground: one that a command opened or brought forward, which keeps it.
bool OwnWindowInTheForeground() {
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return foreground != nullptr && foreground != OverlayWindow && process == GetCurrentProcessId();
}

void GiveForegroundBackAfterCommand(HWND window, const RunningCommand& command) {
  if (command.userChoseAnotherWindow) return;
  if (CanTakeItBack(window) && GetForegroundWindow() != window && !OwnWindowInTheForeground()) {
    platform::Api().SetForegroundWindow(window);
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
  // settings window or box it opens is not robbed of it (the rule: above).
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
      RunningCommand running{++g_commandsRun, false, g_runningCommand};
      g_runningCommand = &running;
      RunTrayCommand(entry.command);
      g_runningCommand = running.outer;
      GiveForegroundBackAfterCommand(foregroundBefore, running);
      return true;
    }
  }
  return false;
}

void OnProgramDeactivated() {
  if (g_runningCommand) PostMessageA(OverlayWindow, kForegroundLeftNote, g_runningCommand->number, 0);
}

void OnForegroundLeftNote(WPARAM command) {
  // The command the note names and those around it were all open meanwhile;
  // a command that has ended is none of them.
  bool inside = false;
  for (RunningCommand* running = g_runningCommand; running; running = running->outer) {
    inside = inside || running->number == command;
    if (inside) running->userChoseAnotherWindow = true;
  }
}

void ExitProgram() {
  // EndProgram ends the process at once, so the icon must go first.
  RemoveTrayIcon();
  EndProgram(0);
}

void ShowHelpBox() { MessageBoxA(nullptr, kHelpText, kHelpCaption, MB_OK | MB_TASKMODAL); }

void ShowAboutBox() { MessageBoxA(nullptr, kAboutText, kAboutCaption, MB_OK | MB_TASKMODAL); }
