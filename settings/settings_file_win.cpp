// The settings record's file: paths, the default file, reading and writing
// keys through the profile API, each save made whole beside the file before
// it takes the file's place. A file that cannot be written leaves the
// program on the values in memory and the file as it was; what was not
// saved goes back to the caller, which tells the user.
#include "settings/settings_file_win.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/gbk.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/autostart_win.h"
#include "settings/config_copy.h"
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

bool FileExistsAt(const std::string& path) {
  WIN32_FIND_DATAA found;
  platform::UniqueFind find(FindFirstFileA(path.c_str(), &found));
  return static_cast<bool>(find);
}

// The whole file, for others to go on writing it meanwhile as the profile
// functions let them; false with the error when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes, DWORD* error) {
  platform::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = GetLastError();
    return false;
  }
  bytes->clear();
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) == FALSE) {
      *error = GetLastError();
      return false;
    }
    if (got == 0) return true;
    bytes->append(buffer, got);
  }
}

// The attributes a replaced file hands on to the file that takes its place.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

SaveFailures FailureAt(const std::string& path, DWORD error = 0, bool diskFull = false) {
  return ConfigFileFailure(path, !LocateExe().namesRunningFile, error, diskFull);
}

// A save in the making. The profile functions rewrite the file they write
// in place, each key anew, and a full disk or a kill between the truncation
// and the last byte leaves the user's file cut or empty. So they write into
// a copy beside it, which takes the file's place in one rename only once it
// is on the disk and holds everything: the values read back and every line
// of the file it replaces. Until then the file stays byte for byte as it
// was; a copy that does not take its place is removed.
class ConfigCopy {
 public:
  explicit ConfigCopy(const std::string& path) : m_path(path), m_copy(ConfigCopyPathFor(path)) {}
  ~ConfigCopy() {
    if (m_made && !m_committed) DeleteFileA(m_copy.c_str());
  }
  ConfigCopy(const ConfigCopy&) = delete;
  ConfigCopy& operator=(const ConfigCopy&) = delete;

  const std::string& Path() const { return m_copy; }

  // Starts the copy from the file as it stands.
  bool FromFile() {
    const DWORD attributes = GetFileAttributesA(m_path.c_str());
    // What the profile functions could not write must not be replaced either.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD error = 0;
    if (!ReadWholeFile(m_path, &m_before, &error)) return Fail(error);
    m_attributes = attributes & kKeptAttributes;
    m_replacesFile = true;
    return Write(m_before);
  }

  // Starts it from the default text, as a file that is missing.
  bool FromDefaultText() {
    m_before = std::string(DefaultConfigText());
    return Write(m_before);
  }

  // The three persisted fields, each through the profile functions, as
  // every save writes them.
  bool WriteKeys(const SettingsRecord& record) {
    m_written = {{kAutoStartKey, FormatIniInteger(record.AutoStart)},
                 {kXTriggerDistanceKey, FormatIniInteger(record.XTriggerDistance)},
                 {kYTriggerDistanceKey, FormatIniInteger(record.YTriggerDistance)}};
    for (const WrittenKey& w : m_written) {
      if (m_failed) return false;
      // A success says nothing of a full disk (Wine's writer answers TRUE
      // there); the error it leaves behind may.
      SetLastError(0);
      if (platform::Api().WritePrivateProfileStringA(kSettingSection, w.key.c_str(), w.value.c_str(),
                                                     ProfilePath(m_copy).c_str()) == FALSE) {
        return Fail(GetLastError());
      }
      m_diskFullSeen = m_diskFullSeen || IsDiskFullError(GetLastError());
    }
    return !m_failed;
  }

  // The copy on the disk, checked, and in the file's place.
  bool Commit() {
    if (m_failed || !FlushCopy() || !CopyHoldsItAll()) return false;
    if (m_replacesFile && m_attributes != 0) SetFileAttributesA(m_copy.c_str(), m_attributes);
    // One rename: a kill or a power cut finds the old file or the new one.
    if (platform::Api().MoveFileExA(m_copy.c_str(), m_path.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
      return Fail(GetLastError());
    }
    m_committed = true;
    return true;
  }

  // What to tell when the copy did not take the file's place.
  SaveFailures Failure() const {
    const bool diskFull = IsDiskFullError(m_error) || m_diskFullSeen || VolumeTooFull();
    const DWORD error = m_error == 0 && diskFull ? static_cast<DWORD>(ERROR_DISK_FULL) : m_error;
    return FailureAt(m_path, error, diskFull);
  }

 private:
  bool Fail(DWORD error) {
    if (!m_failed) m_error = error;
    m_failed = true;
    return false;
  }

  bool Write(const std::string& text) {
    // A copy an earlier save left, whatever its attributes, goes first.
    DeleteFileA(m_copy.c_str());
    platform::UniqueFile file(
        CreateFileA(m_copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Fail(GetLastError());
    m_made = true;
    DWORD written = 0;
    if (platform::Api().WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ==
        FALSE) {
      return Fail(GetLastError());
    }
    // A disk that has no room left may take part of it and tell only
    // through the count.
    if (written != text.size()) {
      m_diskFullSeen = true;
      return Fail(0);
    }
    return true;
  }

  bool FlushCopy() {
    platform::UniqueFile file(
        CreateFileA(m_copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Fail(GetLastError());
    if (platform::Api().FlushFileBuffers(file.get()) == FALSE) return Fail(GetLastError());
    return true;
  }

  bool CopyHoldsItAll() {
    // The profile functions may answer from what they keep in memory; the
    // values that count are the ones the next start will read.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ProfilePath(m_copy).c_str());
    for (const WrittenKey& w : m_written) {
      if (FormatIniInteger(ReadKey(m_copy, w.key.c_str())) != w.value) return Fail(0);
    }
    std::string held;
    DWORD error = 0;
    if (!ReadWholeFile(m_copy, &held, &error)) return Fail(error);
    if (!CopyHoldsTheSave(m_before, held, m_written)) return Fail(0);
    return true;
  }

  bool VolumeTooFull() const {
    const SplitPath where = SplitAtLastBackslash(m_path);
    const std::string folder = where.head + "\\";
    ULARGE_INTEGER available{};
    if (platform::Api().GetDiskFreeSpaceExA(where.head.empty() ? nullptr : folder.c_str(), &available, nullptr,
                                            nullptr) == FALSE) {
      return false;
    }
    return TooLittleSpaceFor(available.QuadPart, m_before.size());
  }

  std::string m_path;
  std::string m_copy;
  std::string m_before;  // what the copy started from
  std::vector<WrittenKey> m_written;
  DWORD m_attributes = 0;
  bool m_replacesFile = false;
  bool m_made = false;
  bool m_committed = false;
  bool m_failed = false;
  DWORD m_error = 0;  // of the first step that failed
  bool m_diskFullSeen = false;
};

SaveFailures SaveSettingsAt(const std::string& path) {
  ConfigCopy copy(path);
  if (FileExistsAt(path)) {
    copy.FromFile();
  } else {
    copy.FromDefaultText();
  }
  copy.WriteKeys(*Settings);
  return copy.Commit() ? SaveFailures() : copy.Failure();
}

// Fills *Settings from the file, or, where there is none or the defaults are
// asked for, from a new file of the default text, which then takes the
// file's place with the values filled in.
SaveFailures LoadSettingsAt(const std::string& path, bool fromDefaults) {
  // A copy that a kill left behind is no file of the user's.
  DeleteFileA(ConfigCopyPathFor(path).c_str());
  const bool existed = !fromDefaults && FileExistsAt(path);
  ConfigCopy copy(path);
  if (!existed) copy.FromDefaultText();
  const std::string& source = existed ? path : copy.Path();

  Settings->AutoStart = ReadKey(source, kAutoStartKey);
  Settings->XTriggerDistance = ReadKey(source, kXTriggerDistanceKey);
  Settings->YTriggerDistance = ReadKey(source, kYTriggerDistanceKey);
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
    copy.WriteKeys(*Settings);
    if (!copy.Commit()) failures.Add(copy.Failure());
  }
  return failures;
}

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
  // Without WC_NO_BEST_FIT_CHARS a character the code page lacks may become
  // a look-alike, and the path would name a folder that is not there.
  const int bytes = platform::Api().WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                                        nullptr, nullptr);
  if (bytes <= 0) return false;
  std::string text(static_cast<std::size_t>(bytes), '\0');
  BOOL usedDefault = FALSE;
  if (platform::Api().WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &text[0], bytes, nullptr,
                                          &usedDefault) != bytes) {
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

SaveFailures LoadSettings() { return LoadSettingsAt(ConfigFilePath(), false); }

SaveFailures LoadDefaultSettings() { return LoadSettingsAt(ConfigFilePath(), true); }

SaveFailures SaveSettings() { return SaveSettingsAt(ConfigFilePath()); }
