// The settings record's file: paths, the default file, reading and writing
// keys through the profile API. A file that cannot be written leaves the
// program on the values in memory; what was not saved goes back to the
// caller, which tells the user.
#include "settings/settings_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/gbk.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/autostart.h"
#include "settings/config_text.h"
#include "settings/gbk_text.h"
#include "settings/settings.h"

namespace {

constexpr DWORD kModulePathBytes = 1024;
constexpr DWORD kValueBytes = 10240;
// Windows' longest path, in UTF-16 units.
constexpr DWORD kLongestWidePath = 32767;
constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";
constexpr std::size_t kLongPathPrefixLength = 4;

// UTF-16 text without a terminator. A vector rather than std::wstring: the
// runtime's wide string would bring its exception machinery into the exe.
using WideText = std::vector<wchar_t>;

// The profile functions look for a bare file name in the Windows folder,
// while the file functions look in the current one. "ini" (no executable
// path) must name the same file for both, so it goes to them as ".\ini".
std::string ProfilePath(const std::string& path) {
  if (gbk::FindLast(path, '\\') == std::string::npos && gbk::FindLast(path, '/') == std::string::npos) {
    return ".\\" + path;
  }
  return path;
}

int32_t ReadKey(const std::string& path, const char* key) {
  std::string value(kValueBytes, '\0');
  const DWORD length =
      GetPrivateProfileStringA(kSettingSection, key, "0", &value[0], kValueBytes, ProfilePath(path).c_str());
  value.resize(length < kValueBytes ? length : kValueBytes - 1);
  return ParseIniInteger(value);
}

bool WriteKey(const std::string& path, const char* key, int32_t value) {
  return platform::Api().WritePrivateProfileStringA(kSettingSection, key, FormatIniInteger(value).c_str(),
                                                    ProfilePath(path).c_str()) != FALSE;
}

bool FileExistsAt(const std::string& path) {
  WIN32_FIND_DATAA found;
  platform::UniqueFind find(FindFirstFileA(path.c_str(), &found));
  return static_cast<bool>(find);
}

bool WriteDefaultConfigFileAt(const std::string& path) {
  platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::string_view text = DefaultConfigText();
  DWORD written = 0;
  const BOOL wrote =
      platform::Api().WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // A full disk may take part of it and tell only through the count.
  return wrote != FALSE && written == text.size();
}

// True when every write succeeded. A key that fails does not stop the
// others: what can be saved is.
bool SaveSettingsAt(const std::string& path) {
  bool saved = FileExistsAt(path) || WriteDefaultConfigFileAt(path);
  saved = WriteKey(path, kAutoStartKey, Settings->AutoStart) && saved;
  saved = WriteKey(path, kXTriggerDistanceKey, Settings->XTriggerDistance) && saved;
  saved = WriteKey(path, kYTriggerDistanceKey, Settings->YTriggerDistance) && saved;
  return saved;
}

SaveFailures FailureAt(const std::string& path) { return ConfigFileFailure(path, !LocateExe().namesRunningFile); }

std::string AnsiModulePath() {
  // One byte more than GetModuleFileNameA may fill: a path cut to the buffer
  // is still terminated.
  char buffer[kModulePathBytes + 1] = {};
  if (platform::Api().GetModuleFileNameA(nullptr, buffer, kModulePathBytes) == 0) return std::string();
  buffer[kModulePathBytes] = '\0';
  return TrimBlanks(buffer);
}

// Empty when it cannot be had whole.
WideText WideModulePath() {
  WideText buffer(kLongestWidePath + 1, L'\0');
  const DWORD length = platform::Api().GetModuleFileNameW(nullptr, buffer.data(), kLongestWidePath);
  if (length == 0 || length >= kLongestWidePath) return WideText();
  buffer.resize(length);
  return buffer;
}

// The wide text in the code page, noting whether a character had to be
// replaced; false when the conversion itself failed.
bool SpellInCodePage(const WideText& wide, PathSpelling* spelling) {
  const int units = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::string text(static_cast<std::size_t>(bytes), '\0');
  BOOL usedDefault = FALSE;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &text[0], bytes, nullptr, &usedDefault) !=
      bytes) {
    return false;
  }
  spelling->text = TrimBlanks(text);
  spelling->complete = usedDefault == FALSE;
  spelling->characters = wide.size();
  return true;
}

bool StartsWithLongPathPrefix(const WideText& path) {
  return path.size() >= kLongPathPrefixLength &&
         std::equal(kLongPathPrefix, kLongPathPrefix + kLongPathPrefixLength, path.begin());
}

// The path with every part in its 8.3 form; empty when the system gives none.
WideText ShortPathOf(const WideText& path) {
  WideText asked;
  // The wide call takes a drive path of MAX_PATH or more only behind "\\?\".
  if (path.size() >= MAX_PATH && path.size() > 2 && path[1] == L':') {
    asked.assign(kLongPathPrefix, kLongPathPrefix + kLongPathPrefixLength);
  }
  asked.insert(asked.end(), path.begin(), path.end());
  asked.push_back(L'\0');
  const DWORD needed = platform::Api().GetShortPathNameW(asked.data(), nullptr, 0);
  if (needed == 0) return WideText();
  WideText result(needed, L'\0');
  const DWORD length = platform::Api().GetShortPathNameW(asked.data(), result.data(), needed);
  if (length == 0 || length >= needed) return WideText();
  result.resize(length);
  if (StartsWithLongPathPrefix(result)) result.erase(result.begin(), result.begin() + kLongPathPrefixLength);
  return result;
}

// Just past the last backslash; begin when there is none.
WideText::const_iterator AfterLastBackslash(const WideText& path) {
  return std::find(path.rbegin(), path.rend(), L'\\').base();
}

// The short folder with the file's own name first, so that the INI beside
// it keeps the name the user sees; then the short path whole.
std::vector<PathSpelling> ShortFormsOf(const WideText& path) {
  std::vector<PathSpelling> forms;
  const WideText shortPath = ShortPathOf(path);
  if (shortPath.empty()) return forms;
  PathSpelling spelling;
  WideText withLongName(shortPath.cbegin(), AfterLastBackslash(shortPath));
  withLongName.insert(withLongName.end(), AfterLastBackslash(path), path.cend());
  if (SpellInCodePage(withLongName, &spelling)) forms.push_back(spelling);
  if (SpellInCodePage(shortPath, &spelling)) forms.push_back(spelling);
  return forms;
}

}  // namespace

ExeLocation LocateExe() {
  const std::string ansiPath = AnsiModulePath();
  const WideText widePath = WideModulePath();
  PathSpelling spelling;
  // Nothing to tell the ANSI path by: it is taken as the system gave it.
  if (widePath.empty() || !SpellInCodePage(widePath, &spelling)) return {ansiPath, !ansiPath.empty()};
  const std::vector<PathSpelling> shortForms =
      UsableSpelling(spelling) ? std::vector<PathSpelling>() : ShortFormsOf(widePath);
  return ChooseExeLocation(ansiPath, spelling, shortForms);
}

std::string ExePath() { return LocateExe().path; }

std::string ConfigFilePath() { return ConfigPathFor(ExePath()); }

bool ConfigFileExists() { return FileExistsAt(ConfigFilePath()); }

bool WriteDefaultConfigFile() { return WriteDefaultConfigFileAt(ConfigFilePath()); }

SaveFailures LoadSettings() {
  const std::string path = ConfigFilePath();
  const bool existed = FileExistsAt(path);
  const bool created = existed || WriteDefaultConfigFileAt(path);

  Settings->AutoStart = ReadKey(path, kAutoStartKey);
  Settings->XTriggerDistance = ReadKey(path, kXTriggerDistanceKey);
  Settings->YTriggerDistance = ReadKey(path, kYTriggerDistanceKey);
  Settings->Sensitivity = kDefaultSensitivity;

  const AutoStartSync sync = SyncAutoStart(Settings->AutoStart == 1);

  // Defaults live in memory only: an existing file keeps the text it has.
  if (Settings->XTriggerDistance <= 0) {
    Settings->XTriggerDistance = DefaultTriggerDistance(GetSystemMetrics(SM_CXSCREEN), kXTriggerDivisor);
  }
  if (Settings->YTriggerDistance <= 0) {
    Settings->YTriggerDistance = DefaultTriggerDistance(GetSystemMetrics(SM_CYSCREEN), kYTriggerDivisor);
  }

  SaveFailures failures;
  // The sync start-up holds is carried out after the guard, where an
  // ordinary start retries it in silence, as every start does.
  if (sync != AutoStartSync::Held) failures.autoStart = sync;
  if (!existed) {
    const bool saved = SaveSettingsAt(path);
    if (!created || !saved) failures.Add(FailureAt(path));
  }
  return failures;
}

SaveFailures SaveSettings() {
  const std::string path = ConfigFilePath();
  return SaveSettingsAt(path) ? SaveFailures() : FailureAt(path);
}

SaveFailures ConfigFileNotSaved() { return FailureAt(ConfigFilePath()); }
