// 托盘菜单, the tray pop-up's shape: its entries top to bottom, each command
// with its identifier and its text, "-" a separator. The one place where an
// entry is added: the program builds the pop-up from these rows and runs a
// chosen command by its identifier (tray_menu_win.cpp, whose switch asks
// for a new command's action), the Win32 tests read the menu against them,
// the end-to-end tests count the Down presses to an entry from them, and
// tests/native/test_tray_menu_shape.cpp pins what the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The menu's commands. The value is the command identifier, by which the
// menu's WM_COMMAND brings a choice back.
enum class TrayCommand : uint32_t {
  Settings = 1001,
  Help = 1002,
  About = 1003,
  Exit = 1004,
};

constexpr uint32_t TrayCommandId(TrayCommand command) { return static_cast<uint32_t>(command); }

struct TrayMenuEntry {
  const char* text;     // "-" makes a separator
  TrayCommand command;  // none for a separator (0)
};

// clang-format off
constexpr TrayMenuEntry 托盘菜单[] = {
    {"设置", TrayCommand::Settings},
    {"-", TrayCommand{}},
    {"帮助", TrayCommand::Help},
    {"关于", TrayCommand::About},
    {"-", TrayCommand{}},
    {"退出", TrayCommand::Exit},
};
// clang-format on

constexpr std::size_t kTrayMenuEntryCount = std::size(托盘菜单);

constexpr bool IsSeparator(const TrayMenuEntry& entry) { return entry.text[0] == '-' && entry.text[1] == '\0'; }
