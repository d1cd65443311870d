// The settings record's file: paths, the default file, reading and writing
// keys through the profile API, each save made whole beside the file (the
// one the name leads to) before it takes the file's place. A file that
// cannot be written leaves the program on the values in memory and the file
// as it was; what was not saved goes back to the caller, which tells the
// user.
#include "settings/settings_file_win.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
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

// The attributes a replaced file hands on to the file that takes its place.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A file's bytes in the code page as the profile functions read them.
std::vector<char16_t> CodePageText(std::string_view bytes) {
  const int length = static_cast<int>(bytes.size());
  const int units = length > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0) : 0;
  if (units <= 0) return {};
  WideText wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
  return std::vector<char16_t>(wide.begin(), wide.end());
}

// The rest of the file from where the handle stands; false with the
// error when it cannot be read.
bool ReadRest(HANDLE file, std::string* bytes) {
  bytes->clear();
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) == FALSE) return false;
    if (got == 0) return true;
    bytes->append(buffer, got);
  }
}

// The bytes written from the file's start, the file ending after them.
bool WriteWhole(HANDLE file, const std::string& bytes) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD written = 0;
  if (platform::Api().WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE) {
    return false;
  }
  if (written != bytes.size()) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return SetEndOfFile(file) != FALSE && platform::Api().FlushFileBuffers(file) != FALSE;
}

// The path of the file an open handle is on, in the code page: where a
// link leads. The name it was opened by where that path cannot be had, or
// spelled whole and short enough for the ANSI functions.
std::string FinalPathOf(HANDLE file, const std::string& name) {
  WideText path(kLongestWidePath + 1, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, path.data(), kLongestWidePath, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= kLongestWidePath) return name;
  path.resize(length);
  PathSpelling spelling;
  if (!SpellInCodePage(path, &spelling)) return name;
  const std::string text = WithoutFinalPathPrefix(spelling.text);
  // The prefix is ASCII: one character a byte.
  spelling.characters -= spelling.text.size() - text.size();
  spelling.text = text;
  return UsableSpelling(spelling) ? text : name;
}

// The step, tried again while a holder refuses it and `wait` has pauses
// left (once where there is no wait); false with the error of its last try.
template <typename Step>
bool Patiently(HolderWait* wait, Step step) {
  for (;;) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (!wait || !wait->TryAgainAfter(error)) {
      SetLastError(error);
      return false;
    }
    Sleep(kHolderPauseMs);
  }
}

// Removes what stands at one of the copy's names: a copy an earlier save
// left, whatever its attributes. False (with the error) when something
// stays there: a directory of that name, which is not the program's to
// remove, or a file that cannot be removed.
bool ClearCopyName(const std::string& copy, HolderWait* wait) {
  const DWORD attributes = GetFileAttributesA(copy.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // DeleteFile refuses a read-only file.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    const DWORD rest = attributes & ~FILE_ATTRIBUTE_READONLY;
    SetFileAttributesA(copy.c_str(), rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL);
  }
  return Patiently(wait, [&] { return platform::Api().DeleteFileA(copy.c_str()) != FALSE; });
}

// The copy's names beside a file: its own first, then the others.
std::string CopyName(const std::string& path, int n) {
  return n == 0 ? ConfigCopyPathFor(path) : OtherConfigCopyPathFor(path, n);
}

// Every copy a kill left beside the file, and beside the file its name
// leads to; a directory of such a name stays.
void RemoveLeftCopies(const std::string& path) {
  std::vector<std::string> places = {path};
  platform::UniqueFile file(platform::Api().CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    const std::string target = FinalPathOf(file.get(), path);
    if (target != path) places.push_back(target);
  }
  for (const std::string& place : places) {
    for (int n = 0; n <= kOtherCopyNames; ++n) ClearCopyName(CopyName(place, n), nullptr);
  }
}

// A save in the making. The profile functions rewrite the file they write
// in place, each key anew, and a full disk or a kill between the truncation
// and the last byte leaves the user's file cut or empty. So they write into
// a copy beside it, which takes the file's place in one rename only once it
// is on the disk and holds everything: the values read back and every line
// of the file it replaces. Until then the file stays byte for byte as it
// was; a copy that does not take its place is removed. The file is the one
// the name leads to: the target of a link, whose copy is made beside it.
// Every step that opens, renames or removes a file waits for a program that
// holds it for a moment (HolderWait).
class ConfigCopy {
 public:
  explicit ConfigCopy(const std::string& path) : m_path(path), m_target(path) {}
  ~ConfigCopy() {
    if (m_made && !m_committed) Patiently([&] { return platform::Api().DeleteFileA(m_copy.c_str()) != FALSE; });
    // A target that a link to a missing file got for this save, and that
    // got nothing, goes again.
    if (m_madeTarget && !m_committed) RemoveIfEmpty(m_target);
  }
  ConfigCopy(const ConfigCopy&) = delete;
  ConfigCopy& operator=(const ConfigCopy&) = delete;

  bool Made() const { return m_made; }
  const std::string& Path() const { return m_copy; }

  // Starts the copy from the file as it stands.
  bool FromFile() {
    if (!OpenTheFile()) return false;
    if (m_missing) return FromDefaultText();
    // What the profile functions could not write must not be replaced either.
    if (m_readOnly) return Fail(ERROR_ACCESS_DENIED);
    m_before = m_fileBytes;
    return Write(m_before);
  }

  // Starts it from the default text: for a file that is missing, or in
  // place of the file (restoring the defaults), which must be one the
  // profile functions could write.
  bool FromDefaultText() {
    if (!m_opened && FileExistsAt(m_path) && !OpenTheFile()) return false;
    if (m_readOnly) return Fail(ERROR_ACCESS_DENIED);
    if ((!m_opened || m_missing) && !FindTheNewFilesPlace()) return false;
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
      const bool wrote = Patiently([&] {
        // A success says nothing of a full disk (Wine's writer answers
        // TRUE there); the error it leaves behind may.
        SetLastError(0);
        return platform::Api().WritePrivateProfileStringA(kSettingSection, w.key.c_str(), w.value.c_str(),
                                                          ProfilePath(m_copy).c_str()) != FALSE;
      });
      if (!wrote) return Fail(GetLastError());
      m_diskFullSeen = m_diskFullSeen || IsDiskFullError(GetLastError());
    }
    return !m_failed;
  }

  // The copy on the disk, checked, and in the file's place.
  bool Commit() {
    if (m_failed || !FlushAndCheck()) return false;
    if (m_links > 1) return WriteOverTheFile();
    // The copy, made anew, has no attributes of its own: it takes those of
    // the file it replaces.
    if (m_attributes != 0) SetFileAttributesA(m_copy.c_str(), m_attributes);
    // One rename: a kill or a power cut finds the old file or the new one.
    if (!Patiently([&] {
          return platform::Api().MoveFileExA(m_copy.c_str(), m_target.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        })) {
      return Fail(GetLastError());
    }
    m_committed = true;
    return true;
  }

  // What to tell when the copy did not take the file's place.
  SaveFailures Failure() const {
    const bool diskFull = IsDiskFullError(m_error) || m_diskFullSeen || VolumeTooFull();
    const DWORD error = m_error == 0 && diskFull ? static_cast<DWORD>(ERROR_DISK_FULL) : m_error;
    return ConfigFileFailure(m_path, !LocateExe().namesRunningFile, error, diskFull, m_unchecked);
  }

 private:
  bool Fail(DWORD error) {
    if (!m_failed) m_error = error;
    m_failed = true;
    return false;
  }

  // The copy does not hold what the save wrote, or it could not be read back.
  bool Unchecked(DWORD error) {
    if (!m_failed) m_unchecked = true;
    return Fail(error);
  }

  // The step, with the pauses this save has left for holders.
  template <typename Step>
  bool Patiently(Step step) {
    return ::Patiently(&m_wait, step);
  }

  platform::UniqueFile Open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    platform::UniqueFile file;
    Patiently([&] {
      file.reset(platform::Api().CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
      return static_cast<bool>(file);
    });
    return file;
  }

  // Reads the file the name leads to, and learns what the save must keep
  // of it: its attributes, its other names (hard links), where it is. A
  // name that leads to no file (a link to a missing one) is m_missing.
  bool OpenTheFile() {
    m_opened = true;
    const DWORD named = GetFileAttributesA(m_path.c_str());
    // A directory of the file's name is no file a holder keeps for a moment.
    if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_ACCESS_DENIED);
    // Shared for everything: others may go on using the file meanwhile, as
    // the profile functions let them.
    platform::UniqueFile file =
        Open(m_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (!file) {
      const DWORD error = GetLastError();
      m_missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      return m_missing || Fail(error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.get(), &info) != FALSE) {
      m_attributes = info.dwFileAttributes;
      m_links = info.nNumberOfLinks;
    } else {
      m_attributes = named;
    }
    m_target = FinalPathOf(file.get(), m_path);
    if (!ReadRest(file.get(), &m_fileBytes)) return Fail(GetLastError());
    m_readOnly = (m_attributes & FILE_ATTRIBUTE_READONLY) != 0;
    m_attributes &= kKeptAttributes;
    return true;
  }

  // Where a name that leads to no file has its file made: the name itself,
  // or, for a link to a missing file, the link's target, which opening the
  // link as a file makes, as the profile functions did. The probe at the
  // name goes again when its handle closes, also when the program is killed.
  bool FindTheNewFilesPlace() {
    platform::UniqueFile probe = Open(m_path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
    if (probe) {
      m_target = FinalPathOf(probe.get(), m_path);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Fail(error);
    // Something stands at the name that opens as no file: a link to a missing one.
    platform::UniqueFile made = Open(m_path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    if (!made) return Fail(GetLastError());
    m_target = FinalPathOf(made.get(), m_path);
    m_madeTarget = true;
    return true;
  }

  static void RemoveIfEmpty(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == FALSE) return;
    if (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0) platform::Api().DeleteFileA(path.c_str());
  }

  // The copy beside the file, begun with the text: under its own name once
  // a copy an earlier save left there is gone, under another where
  // something stays in its place. Made anew, so that nothing of an older
  // file of that name is in it.
  bool Write(const std::string& text) {
    DWORD inTheWay = 0;
    for (int n = 0; n <= kOtherCopyNames; ++n) {
      const std::string copy = CopyName(m_target, n);
      if (!ClearCopyName(copy, &m_wait)) {
        if (inTheWay == 0) inTheWay = GetLastError();
        continue;
      }
      // Shared for reading: a scanner may look at it while it is written.
      platform::UniqueFile file = Open(copy, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
      if (!file) {
        const DWORD error = GetLastError();
        // Made meanwhile, or a name that leads nowhere: the next one.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        return Fail(error);
      }
      m_copy = copy;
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
    return Fail(inTheWay);
  }

  // The copy put on the disk and read back through one handle, which lets
  // a scanner read it meanwhile, then held against what the save wrote.
  bool FlushAndCheck() {
    {
      platform::UniqueFile file = Open(m_copy, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
      if (!file) return Fail(GetLastError());
      if (platform::Api().FlushFileBuffers(file.get()) == FALSE) return Fail(GetLastError());
      if (!ReadRest(file.get(), &m_held)) return Unchecked(GetLastError());
    }
    // The profile functions may answer from what they keep in memory; the
    // values that count are the ones the next start will read.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ProfilePath(m_copy).c_str());
    for (const WrittenKey& w : m_written) {
      if (FormatIniInteger(ReadKey(m_copy, w.key.c_str())) != w.value) return Unchecked(0);
    }
    if (!CopyHoldsTheSave(m_before, m_held, m_written, CodePageText)) return Unchecked(0);
    return true;
  }

  // A file with other names (hard links) keeps them only where it is
  // written in place: a rename would give this name a file of its own and
  // leave the others the old one. The copy has shown that the text is
  // complete and that the disk takes it; it goes once the file holds it.
  // Only such a file can be cut by a kill; where the write fails, what the
  // file held goes back over it.
  bool WriteOverTheFile() {
    platform::UniqueFile file = Open(m_target, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file) return Fail(GetLastError());
    if (!WriteWhole(file.get(), m_held)) {
      const DWORD error = GetLastError();
      WriteWhole(file.get(), m_fileBytes);
      return Fail(error);
    }
    file.reset();
    m_committed = true;
    // Saved either way: a copy that stays goes at the next start.
    Patiently([&] { return platform::Api().DeleteFileA(m_copy.c_str()) != FALSE; });
    return true;
  }

  bool VolumeTooFull() const {
    const SplitPath where = SplitAtLastBackslash(m_target);
    const std::string folder = where.head + "\\";
    ULARGE_INTEGER available{};
    if (platform::Api().GetDiskFreeSpaceExA(where.head.empty() ? nullptr : folder.c_str(), &available, nullptr,
                                            nullptr) == FALSE) {
      return false;
    }
    return TooLittleSpaceFor(available.QuadPart, m_before.size());
  }

  std::string m_path;    // the file's name, as the user knows it
  std::string m_target;  // the file it leads to
  std::string m_copy;
  std::string m_fileBytes;  // what the file held
  std::string m_before;     // what the copy started from
  std::string m_held;       // what the copy held, checked
  std::vector<WrittenKey> m_written;
  DWORD m_attributes = 0;  // those it hands on
  DWORD m_links = 1;
  bool m_readOnly = false;
  bool m_opened = false;
  bool m_missing = false;
  bool m_madeTarget = false;
  bool m_made = false;
  bool m_committed = false;
  bool m_failed = false;
  bool m_unchecked = false;
  DWORD m_error = 0;  // of the first step that failed
  bool m_diskFullSeen = false;
  HolderWait m_wait;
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
  RemoveLeftCopies(path);
  const bool existed = !fromDefaults && FileExistsAt(path);
  ConfigCopy copy(path);
  if (!existed) copy.FromDefaultText();

  if (existed || copy.Made()) {
    const std::string& source = existed ? path : copy.Path();
    Settings->AutoStart = ReadKey(source, kAutoStartKey);
    Settings->XTriggerDistance = ReadKey(source, kXTriggerDistanceKey);
    Settings->YTriggerDistance = ReadKey(source, kYTriggerDistanceKey);
  } else {
    // What the default text holds: AutoStart=0 and the distances empty.
    *Settings = SettingsRecord{};
  }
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
