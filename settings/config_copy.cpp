// The save's copy: its names, the check of what it holds, and the wait for
// a program that holds a file for a moment.
#include "settings/config_copy.h"

#include <algorithm>
#include <utility>

#include "settings/config_text.h"

namespace {

using Text = std::vector<char16_t>;
using View = std::u16string_view;

View ViewOf(const Text& text) { return View(text.data(), text.size()); }

// What the profile functions take for a blank at either end of a line and
// around its "=": ASCII white space, and Ctrl-Z, the old end-of-file mark
// (no other character, not even the ideographic space).
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\x1A'; }

View Trimmed(View text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A name or a value as the profile functions write it back: up to its first
// NUL, without blanks at its ends.
View Kept(View text) { return Trimmed(text.substr(0, text.find(u'\0'))); }

Text AsciiLower(View text) {
  Text lower(text.begin(), text.end());
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

Text Widened(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr char16_t kReplacement = 0xFFFD;

Text Utf16Text(std::string_view bytes, bool bigEndian) {
  Text text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    // A last byte without its pair is read as a character whose other half is empty.
    const auto second = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// UTF-8 as the profile functions of this Wine decode it (measured): a
// sequence cut short is one replacement character; a second byte that its
// first byte does not allow (a surrogate, beyond U+10FFFF, an overlong
// form) is one for the two; any other byte of no sequence one of its own.
Text Utf8Text(std::string_view bytes) {
  Text text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char lowest = 0x80;
    unsigned char highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) lowest = 0xA0;
      if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) lowest = 0x90;
      if (lead == 0xF4) highest = 0x8F;
    }
    if (length == 0 || i + 1 >= bytes.size() || !IsContinuation(static_cast<unsigned char>(bytes[i + 1]))) {
      text.push_back(kReplacement);
      ++i;
      continue;
    }
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < lowest || second > highest) {
      text.push_back(kReplacement);
      i += 2;
      continue;
    }
    uint32_t code = lead & (0xFF >> (length + 1));
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[i + taken]))) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    i += taken;
    if (taken < length) {
      text.push_back(kReplacement);
    } else if (code < 0x10000) {
      text.push_back(static_cast<char16_t>(code));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
  }
  return text;
}

// How a UTF-8 byte-order mark is taken: Wine's profile functions take it for
// the mark of UTF-8 text (measured); Windows' know UTF-16 alone and read
// every other file through the code page, the mark as bytes of the first line.
enum class Utf8Bom { MarksUtf8, IsText };

Text AsTheProfileFunctionsRead(std::string_view bytes, CodePageReading codePage, Utf8Bom bom) {
  if (StartsWith(bytes, kUtf16LeBom)) return Utf16Text(bytes.substr(kUtf16LeBom.size()), false);
  if (StartsWith(bytes, kUtf16BeBom)) return Utf16Text(bytes.substr(kUtf16BeBom.size()), true);
  if (bom == Utf8Bom::MarksUtf8 && StartsWith(bytes, kUtf8Bom)) return Utf8Text(bytes.substr(kUtf8Bom.size()));
  return codePage(bytes);
}

// One line as the profile functions understand it, in the form both
// Windows and Wine leave it in.
struct IniLine {
  Text text;
  bool header = false;
  bool inSetting = false;  // a line of the first "Setting" section, its header excluded
  Text key;                // its name in lower case, for a line that is no header
  bool hasValue = false;   // a key line with "="
  Text value;
};

Text Joined(View a, char16_t between, View b) {
  Text text(a.begin(), a.end());
  text.push_back(between);
  text.insert(text.end(), b.begin(), b.end());
  return text;
}

Text Bracketed(View name) {
  Text text(1, u'[');
  text.insert(text.end(), name.begin(), name.end());
  text.push_back(u']');
  return text;
}

bool IsSettingSection(View name) { return AsciiLower(name) == AsciiLower(ViewOf(Widened(kSettingSection))); }

std::vector<IniLine> ParseLines(const Text& whole) {
  const View text = ViewOf(whole);
  std::vector<IniLine> lines;
  bool settingSeen = false;
  bool inSetting = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == View::npos) end = text.size();
    const View raw = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (raw.empty()) continue;
    IniLine line;
    // A section's name runs to its last "]".
    const std::size_t close = raw.front() == u'[' ? raw.rfind(u']') : View::npos;
    if (close != View::npos) {
      const View name = Kept(raw.substr(1, close - 1));
      line.text = Bracketed(name);
      line.header = true;
      inSetting = !settingSeen && IsSettingSection(name);
      settingSeen = settingSeen || inSetting;
    } else if (const std::size_t equals = raw.find(u'='); equals != View::npos) {
      const View name = Kept(raw.substr(0, equals));
      const View value = Kept(raw.substr(equals + 1));
      line.text = Joined(name, u'=', value);
      line.key = AsciiLower(name);
      line.hasValue = true;
      line.value.assign(value.begin(), value.end());
      line.inSetting = inSetting;
    } else {
      const View name = Kept(raw);
      // Nothing is left of it to write back.
      if (name.empty()) continue;
      line.text.assign(name.begin(), name.end());
      line.key = AsciiLower(name);
      line.inSetting = inSetting;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A written key in the form the lines are compared in.
struct WideKey {
  Text key;  // lower case
  Text value;
};

std::vector<WideKey> WideKeys(const std::vector<WrittenKey>& written) {
  std::vector<WideKey> keys;
  keys.reserve(written.size());
  for (const WrittenKey& w : written) keys.push_back({AsciiLower(ViewOf(Widened(w.key))), Widened(w.value)});
  return keys;
}

// The written key that this line sets, if any.
const WideKey* KeyOf(const IniLine& line, const std::vector<WideKey>& written) {
  if (!line.inSetting || line.header) return nullptr;
  for (const WideKey& w : written) {
    if (w.key == line.key) return &w;
  }
  return nullptr;
}

// The old lines that must still stand: all but the first line of each
// written key in the first "Setting" section, which the write replaces.
std::vector<const IniLine*> KeptLines(const std::vector<IniLine>& lines, const std::vector<WideKey>& written) {
  std::vector<const IniLine*> kept;
  std::vector<const WideKey*> replaced;
  for (const IniLine& line : lines) {
    const WideKey* key = KeyOf(line, written);
    if (key != nullptr && std::find(replaced.begin(), replaced.end(), key) == replaced.end()) {
      replaced.push_back(key);
      continue;
    }
    kept.push_back(&line);
  }
  return kept;
}

bool IsSettingHeader(const IniLine& line) {
  return line.header && IsSettingSection(ViewOf(line.text).substr(1, line.text.size() - 2));
}

bool HasSettingSection(const std::vector<IniLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), IsSettingHeader);
}

bool CarriesItsValue(const IniLine& line, const WideKey& key) { return line.hasValue && line.value == key.value; }

// A line the write may have added: a written key with its value, or the
// section's header where the file had none.
bool MayBeAdded(const IniLine& line, const std::vector<WideKey>& written, bool sectionWasMissing) {
  if (const WideKey* key = KeyOf(line, written)) return CarriesItsValue(line, *key);
  return sectionWasMissing && IsSettingHeader(line);
}

// Each written key's first line in the first "Setting" section carries its value.
bool HoldsEveryValue(const std::vector<IniLine>& lines, const std::vector<WideKey>& written) {
  for (const WideKey& w : written) {
    const auto first =
        std::find_if(lines.begin(), lines.end(), [&](const IniLine& line) { return KeyOf(line, written) == &w; });
    if (first == lines.end() || !CarriesItsValue(*first, w)) return false;
  }
  return true;
}

bool HoldsUnder(std::string_view before, std::string_view copy, const std::vector<WideKey>& written,
                CodePageReading codePage, Utf8Bom bom) {
  const std::vector<IniLine> old = ParseLines(AsTheProfileFunctionsRead(before, codePage, bom));
  const std::vector<IniLine> now = ParseLines(AsTheProfileFunctionsRead(copy, codePage, bom));
  if (!HoldsEveryValue(now, written)) return false;
  const std::vector<const IniLine*> kept = KeptLines(old, written);
  const bool sectionWasMissing = !HasSettingSection(old);
  std::size_t next = 0;
  for (const IniLine& line : now) {
    if (next < kept.size() && line.text == kept[next]->text) {
      ++next;
    } else if (!MayBeAdded(line, written, sectionWasMissing)) {
      return false;
    }
  }
  return next == kept.size();
}

}  // namespace

std::string ConfigCopyPathFor(std::string_view configPath) {
  if (configPath.empty()) return "~";
  return std::string(configPath.substr(0, configPath.size() - 1)) + "~";
}

std::string OtherConfigCopyPathFor(std::string_view configPath, int n) {
  std::string mark = "~" + std::to_string(n);
  if (configPath.size() < mark.size()) return mark;
  return std::string(configPath.substr(0, configPath.size() - mark.size())) + mark;
}

std::string WithoutFinalPathPrefix(std::string_view finalPath) {
  constexpr std::string_view kNetwork = "\\\\?\\UNC\\";
  constexpr std::string_view kLocal = "\\\\?\\";
  if (StartsWith(finalPath, kNetwork)) return "\\\\" + std::string(finalPath.substr(kNetwork.size()));
  if (StartsWith(finalPath, kLocal)) return std::string(finalPath.substr(kLocal.size()));
  return std::string(finalPath);
}

bool CopyHoldsTheSave(std::string_view before, std::string_view copy, const std::vector<WrittenKey>& written,
                      CodePageReading codePage) {
  const std::vector<WideKey> keys = WideKeys(written);
  if (HoldsUnder(before, copy, keys, codePage, Utf8Bom::MarksUtf8)) return true;
  return StartsWith(before, kUtf8Bom) && HoldsUnder(before, copy, keys, codePage, Utf8Bom::IsText);
}

bool IsDiskFullError(uint32_t error) {
  constexpr uint32_t kErrorHandleDiskFull = 39;
  constexpr uint32_t kErrorDiskFull = 112;
  return error == kErrorDiskFull || error == kErrorHandleDiskFull;
}

bool TooLittleSpaceFor(uint64_t freeBytes, std::size_t beforeBytes) {
  // The three key lines at their longest, in the code page's bytes: the
  // longest key's name, "=", the eleven characters of -2147483648, CR LF.
  constexpr uint64_t kLongestKey =
      std::max({std::char_traits<char>::length(kAutoStartKey), std::char_traits<char>::length(kXTriggerDistanceKey),
                std::char_traits<char>::length(kYTriggerDistanceKey)});
  constexpr uint64_t kKeyLinesBytes = uint64_t{3} * (kLongestKey + 1 + 11 + 2);
  return freeBytes < static_cast<uint64_t>(beforeBytes) + kKeyLinesBytes;
}

bool IsHolderError(uint32_t error) {
  constexpr uint32_t kErrorAccessDenied = 5;
  constexpr uint32_t kErrorSharingViolation = 32;
  return error == kErrorSharingViolation || error == kErrorAccessDenied;
}

bool HolderWait::TryAgainAfter(uint32_t error) {
  if (!IsHolderError(error) || m_pausesLeft == 0) return false;
  --m_pausesLeft;
  return true;
}
