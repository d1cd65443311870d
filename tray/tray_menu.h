// The tray icon's pop-up menu, its commands and the Help and About boxes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One entry of the menu definition; the text "-" makes a separator, which
// has no command identifier and no action.
struct TrayMenuEntry {
  const char* text;
  UINT commandId;
  void (*action)();
};

// Command identifiers of the menu entries, by which WM_COMMAND finds them.
constexpr UINT kTrayCommandSettings = 1001;
constexpr UINT kTrayCommandHelp = 1002;
constexpr UINT kTrayCommandAbout = 1003;
constexpr UINT kTrayCommandExit = 1004;

// 托盘菜单: the six entries of the tray pop-up, in the order they appear top
// to bottom. A table only: ShowTrayMenu builds a pop-up menu from it each
// time, and OverlayWindow has no menu bar.
constexpr std::size_t kTrayMenuEntryCount = 6;
extern const TrayMenuEntry 托盘菜单[kTrayMenuEntryCount];

// Handler of a tray event: 3 opens the menu, 1 and 2 do nothing.
void OnTrayEvent(int32_t code);
// Builds, shows and destroys the pop-up menu at the pointer. The overlay
// takes the foreground for it; the window that had it gets it back when the
// menu is dismissed, or once the command chosen from it has run.
void ShowTrayMenu();
// Runs the menu entry with this command identifier; false when it is none of
// ours. After a command chosen from the menu, gives the foreground back if
// the overlay still holds it.
bool OnTrayCommand(UINT commandId);

// What "退出" does: removes the icon and ends the program with exit code 0.
[[noreturn]] void ExitProgram();

// The boxes of "帮助" and "关于": no owner, one OK button, task-modal.
void ShowHelpBox();
void ShowAboutBox();
