// The tray menu as the user sees it, top to bottom; the program builds the
// pop-up from this table (the Win32 tests read the pop-up against it), so
// this is where its texts and order are pinned.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tray/tray_menu_shape.h"

namespace {

TEST(TrayMenuShape, SettingsThenHelpAndAboutThenExitWithASeparatorBetweenTheGroups) {
  const std::vector<std::string> shown = {"设置", "-", "帮助", "关于", "-", "退出"};
  std::vector<std::string> texts;
  for (const TrayMenuEntry& entry : 托盘菜单) texts.push_back(entry.text);
  EXPECT_EQ(texts, shown);
}

TEST(TrayMenuShape, EachCommandHasAnIdentifierOfItsOwnAndASeparatorNone) {
  std::set<uint32_t> ids;
  for (const TrayMenuEntry& entry : 托盘菜单) {
    const uint32_t id = TrayCommandId(entry.command);
    if (IsSeparator(entry)) {
      EXPECT_EQ(id, 0u);
      continue;
    }
    // WM_COMMAND carries the identifier in 16 bits; 0 is no command.
    EXPECT_GT(id, 0u) << entry.text;
    EXPECT_LE(id, 0xFFFFu) << entry.text;
    EXPECT_TRUE(ids.insert(id).second) << entry.text << " shares its identifier";
  }
}

}  // namespace
