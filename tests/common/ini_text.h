// The program's INI as the tests of both layers write and read it: a text in
// the layout the program writes, and the lines of a text.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// An INI with the given values, in the layout the program writes, so that a
// start with it is no first run.
inline std::string IniText(int autoStart, int xTrigger, int yTrigger) {
  return "[Setting]\r\nAutoStart=" + std::to_string(autoStart) + "\r\nXTriggerDistance=" + std::to_string(xTrigger) +
         "\r\nYTriggerDistance=" + std::to_string(yTrigger) + "\r\n";
}

// The lines of a text without the empty ones (Wine's profile writer drops
// blank lines; Windows keeps them). A line ends at "\n", and a "\r" before
// it is taken off; a line of spaces is kept, and so is a "\r" elsewhere.
inline std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The YTriggerDistance of the file below: the default of no screen the
// tests run on, so that a start that took the default instead shows.
constexpr int kHandEditedY = 88;

// A file edited by hand, as a user may keep it: a comment and a section of
// the user's own first, LF line ends, the program's section last with
// XTriggerDistance=99 on the last line; over 8000 bytes, so that Wine's
// writer, which ends every line with CR LF, makes it grow past 8 KiB.
inline std::string HandEditedIni() {
  const std::string setting =
      "[Setting]\nAutoStart=0\nYTriggerDistance=" + std::to_string(kHandEditedY) + "\nXTriggerDistance=99\n";
  std::string text = "; my own notes, keep them\n[Mine]\n";
  for (int i = 0; text.size() + setting.size() < 8150; ++i) text += "note" + std::to_string(i) + "=worth keeping\n";
  return text + setting;
}

// Its lines once a save has written AutoStart and XTriggerDistance (and
// YTriggerDistance as it stood).
inline std::vector<std::string> HandEditedLinesAfterASave(int autoStart, int xTrigger) {
  std::vector<std::string> lines = NonBlankLines(HandEditedIni());
  for (auto& line : lines) {
    if (line == "AutoStart=0") line = "AutoStart=" + std::to_string(autoStart);
    if (line == "XTriggerDistance=99") line = "XTriggerDistance=" + std::to_string(xTrigger);
  }
  return lines;
}

// Whether the text holds this whole line, ended by "\r\n" (or by the text's end).
inline bool HasIniLine(const std::string& text, const std::string& line) {
  return ("\r\n" + text + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

}  // namespace test_support
