// The save's copy: its name and the check of what it holds.
#include "settings/config_copy.h"

#include "platform/gbk.h"
#include "settings/config_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The text without blanks at either end, scanned forward as GBK so that a
// trail byte is never taken for one.
std::string_view Trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t length = gbk::CharLength(text, pos);
    if (length == 2 || !IsBlank(text[pos])) end = pos + length;
    pos += length;
  }
  return text.substr(begin, end - begin);
}

// The first ASCII byte of its own; npos when there is none.
std::size_t FindFirst(std::string_view text, char ascii) {
  for (std::size_t i = 0; i < text.size(); i += gbk::CharLength(text, i)) {
    if (text[i] == ascii && !gbk::IsLeadByte(static_cast<unsigned char>(text[i]))) return i;
  }
  return std::string_view::npos;
}

// One line as the profile functions understand it, in the form both
// Windows and Wine leave it in.
struct IniLine {
  std::string text;
  bool header = false;
  bool inSetting = false;  // a line of the first "Setting" section, its header excluded
  std::string key;         // lower case; empty for a header or a line without "="
  std::string value;
};

std::vector<IniLine> ParseLines(std::string_view text) {
  std::vector<IniLine> lines;
  bool settingSeen = false;
  bool inSetting = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (raw.empty()) continue;
    IniLine line;
    const std::size_t close = raw.front() == '[' ? FindFirst(raw, ']') : std::string_view::npos;
    if (close != std::string_view::npos) {
      const std::string_view name = Trimmed(raw.substr(1, close - 1));
      line.text = "[" + std::string(name) + "]";
      line.header = true;
      inSetting = !settingSeen && gbk::AsciiLower(name) == gbk::AsciiLower(kSettingSection);
      settingSeen = settingSeen || inSetting;
    } else if (const std::size_t equals = FindFirst(raw, '='); equals != std::string_view::npos) {
      const std::string_view name = Trimmed(raw.substr(0, equals));
      line.value = std::string(Trimmed(raw.substr(equals + 1)));
      line.text = std::string(name) + "=" + line.value;
      line.key = gbk::AsciiLower(name);
      line.inSetting = inSetting;
    } else {
      line.text = std::string(raw);
      line.inSetting = inSetting;
    }
    lines.push_back(line);
  }
  return lines;
}

// The written key that this line sets, if any.
const WrittenKey* KeyOf(const IniLine& line, const std::vector<WrittenKey>& written) {
  if (!line.inSetting || line.key.empty()) return nullptr;
  for (const WrittenKey& w : written) {
    if (gbk::AsciiLower(w.key) == line.key) return &w;
  }
  return nullptr;
}

// The old lines that must still stand: all but the first line of each
// written key in the first "Setting" section, which the write replaces.
std::vector<IniLine> KeptLines(const std::vector<IniLine>& lines, const std::vector<WrittenKey>& written) {
  std::vector<IniLine> kept;
  std::vector<const WrittenKey*> replaced;
  for (const IniLine& line : lines) {
    const WrittenKey* key = KeyOf(line, written);
    bool first = key != nullptr;
    for (const WrittenKey* r : replaced) first = first && r != key;
    if (first) {
      replaced.push_back(key);
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

bool HasSettingSection(const std::vector<IniLine>& lines) {
  for (const IniLine& line : lines) {
    if (line.header && gbk::AsciiLower(line.text) == "[" + gbk::AsciiLower(kSettingSection) + "]") return true;
  }
  return false;
}

// A line the write may have added: a written key with its value, or the
// section's header where the file had none.
bool MayBeAdded(const IniLine& line, const std::vector<WrittenKey>& written, bool sectionWasMissing) {
  if (const WrittenKey* key = KeyOf(line, written)) return line.value == key->value;
  return sectionWasMissing && line.header && gbk::AsciiLower(line.text) == "[" + gbk::AsciiLower(kSettingSection) + "]";
}

// Each written key's first line in the first "Setting" section carries its value.
bool HoldsEveryValue(const std::vector<IniLine>& lines, const std::vector<WrittenKey>& written) {
  for (const WrittenKey& w : written) {
    const IniLine* first = nullptr;
    for (const IniLine& line : lines) {
      if (KeyOf(line, written) == &w) {
        first = &line;
        break;
      }
    }
    if (!first || first->value != w.value) return false;
  }
  return true;
}

}  // namespace

std::string ConfigCopyPathFor(std::string_view configPath) {
  if (configPath.empty()) return "~";
  return std::string(configPath.substr(0, configPath.size() - 1)) + "~";
}

bool CopyHoldsTheSave(std::string_view before, std::string_view copy, const std::vector<WrittenKey>& written) {
  const std::vector<IniLine> old = ParseLines(before);
  const std::vector<IniLine> now = ParseLines(copy);
  if (!HoldsEveryValue(now, written)) return false;
  const std::vector<IniLine> kept = KeptLines(old, written);
  const bool sectionWasMissing = !HasSettingSection(old);
  std::size_t next = 0;
  for (const IniLine& line : now) {
    if (next < kept.size() && line.text == kept[next].text) {
      ++next;
    } else if (!MayBeAdded(line, written, sectionWasMissing)) {
      return false;
    }
  }
  return next == kept.size();
}

bool IsDiskFullError(uint32_t error) {
  constexpr uint32_t kErrorHandleDiskFull = 39;
  constexpr uint32_t kErrorDiskFull = 112;
  return error == kErrorDiskFull || error == kErrorHandleDiskFull;
}

bool TooLittleSpaceFor(uint64_t freeBytes, std::size_t beforeBytes) {
  // The three key lines at their longest: name, "=", eleven characters of a
  // 32-bit number, CR LF.
  constexpr uint64_t kKeyLinesBytes = uint64_t{3} * (17 + 1 + 11 + 2);
  return freeBytes < static_cast<uint64_t>(beforeBytes) + kKeyLinesBytes;
}
