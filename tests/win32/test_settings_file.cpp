// The configuration file through the real profile API and file system: the
// paths, the first load, value texts, foreign content, saving, and the
// places where the file cannot be used.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "settings/autostart.h"
#include "settings/config_text.h"
#include "settings/settings_file.h"
#include "tests/common/auto_start_sync_print.h"
#include "tests/common/screen.h"
#include "tests/win32/settings_test_support.h"

namespace {

using settings_test::Fields;
using test_support::FileExists;
using test_support::NonBlankLines;
using test_support::ReadFileBytes;
using test_support::ReadRunValue;
using test_support::SetRunValue;
using test_support::WriteFileBytes;

using SettingsFileTest = settings_test::ProgramFolderTest;

bool HasLineIn(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = NonBlankLines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What a load gives when no distance comes from the file.
SettingsRecord Defaults(int32_t autoStart = 0) {
  return {autoStart, test_support::DefaultXTrigger(), test_support::DefaultYTrigger(), 5};
}

// The default text's non-blank lines with the three key lines filled in.
std::vector<std::string> DefaultLinesWith(const std::string& autoStart, const std::string& x, const std::string& y) {
  std::vector<std::string> lines = NonBlankLines(std::string(DefaultConfigText()));
  for (auto& line : lines) {
    if (line == "AutoStart=0") line = "AutoStart=" + autoStart;
    if (line == "XTriggerDistance=") line = "XTriggerDistance=" + x;
    if (line == "YTriggerDistance=") line = "YTriggerDistance=" + y;
  }
  return lines;
}

struct PathCase {
  std::string modulePath;
  std::string exePath;
  std::string configPath;
};

TEST_F(SettingsFileTest, PathsFollowTheReportedModulePath) {
  const std::string longFolder = "C:\\" + std::string(1100, 'a');
  // clang-format off
  const PathCase cases[] = {
      {"C:\\Apps\\locator.exe", "C:\\Apps\\locator.exe", "C:\\Apps\\locator.ini"},
      {" \xA1\xA1" "C:\\Apps\\locator.exe \xA1\xA1", "C:\\Apps\\locator.exe", "C:\\Apps\\locator.ini"},
      {"D:\\Tools\\new.dir\\locator", "D:\\Tools\\new.dir\\locator", "D:\\Tools\\new.ini"},
      {"D:\\Tools\\locator", "D:\\Tools\\locator", "ini"},
      {"C:\\\xB9\xE2\xB1\xEA\x81\x5C\\loc.exe", "C:\\\xB9\xE2\xB1\xEA\x81\x5C\\loc.exe",
       "C:\\\xB9\xE2\xB1\xEA\x81\x5C\\loc.ini"},
      {"C:\\v1.0\\\x81\x2E" "exe", "C:\\v1.0\\\x81\x2E" "exe", "C:\\v1.ini"},
      // A path longer than the 1024-byte buffer is used as far as it came back.
      {longFolder + "\\x.exe", longFolder.substr(0, 1024), "ini"},
      {"C:\\a.b\\" + std::string(1100, 'c'), "C:\\a.b\\" + std::string(1017, 'c'), "C:\\a.ini"},
  };
  // clang-format on
  for (const auto& c : cases) {
    UseExe(c.modulePath);
    EXPECT_EQ(ExePath(), c.exePath) << c.modulePath.substr(0, 40);
    EXPECT_EQ(ConfigFilePath(), c.configPath) << c.modulePath.substr(0, 40);
  }

  platform::Api().GetModuleFileNameA = settings_test::FailingGetModuleFileNameA;
  EXPECT_EQ(ExePath(), "");
  EXPECT_EQ(ConfigFilePath(), "ini");
}

TEST_F(SettingsFileTest, ExistsForAFileOrADirectoryOfThatName) {
  EXPECT_FALSE(ConfigFileExists());
  ASSERT_TRUE(WriteFileBytes(Ini(), "")) << Ini();
  EXPECT_TRUE(ConfigFileExists());
  ASSERT_TRUE(DeleteFileA(Ini().c_str()));
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  EXPECT_TRUE(ConfigFileExists());
}

TEST_F(SettingsFileTest, DefaultFileIsExactlyTheDefaultTextAndReplacesALongerFile) {
  WriteDefaultConfigFile();
  EXPECT_EQ(ReadFileBytes(Ini()), DefaultConfigText());
  ASSERT_TRUE(WriteFileBytes(Ini(), std::string(2000, 'x'))) << Ini();
  WriteDefaultConfigFile();
  EXPECT_EQ(ReadFileBytes(Ini()), DefaultConfigText());
}

TEST_F(SettingsFileTest, FirstLoadCreatesTheCommentedFileWithScreenDefaults) {
  // 光标设置\x81\x5C: a folder name with a trail byte 0x5C; 定位器.exe.
  const std::string gbkFolder = m_folder + "\\\xB9\xE2\xB1\xEA\xC9\xE8\xD6\xC3\x81\x5C";
  ASSERT_TRUE(CreateDirectoryA(gbkFolder.c_str(), nullptr));
  const std::pair<std::string, std::string> places[] = {
      {m_folder + "\\Quillfinch.exe", m_folder + "\\Quillfinch.ini"},
      {gbkFolder + "\\\xB6\xA8\xCE\xBB\xC6\xF7.exe", gbkFolder + "\\\xB6\xA8\xCE\xBB\xC6\xF7.ini"},
  };
  for (const auto& [exe, ini] : places) {
    UseExe(exe);
    ASSERT_TRUE(SetRunValue(REG_SZ, std::string("\"C:\\old\\Quillfinch.exe\"") + '\0'));
    m_record = {7, 7, 7, 7};

    LoadSettings();

    EXPECT_EQ(Fields(m_record), Fields(Defaults())) << ini;
    EXPECT_EQ(NonBlankLines(ReadFileBytes(ini)), DefaultLinesWith("0", std::to_string(Defaults().XTriggerDistance),
                                                                  std::to_string(Defaults().YTriggerDistance)))
        << ini;
    EXPECT_FALSE(ReadRunValue().present) << "autostart 0 removes the registration";
    // Every handle on the file is closed again: an exclusive open succeeds.
    HANDLE file = CreateFileA(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << ini;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

struct ValueCase {
  const char* key;
  std::string text;
  int32_t expected;  // kDefault: the screen default
};
constexpr int32_t kDefault = INT32_MIN;

TEST_F(SettingsFileTest, ValueTextsLoadWithoutRewritingTheFile) {
  const ValueCase cases[] = {
      {"XTriggerDistance", "", kDefault},
      {"XTriggerDistance", "0", kDefault},
      {"XTriggerDistance", "-5", kDefault},
      {"XTriggerDistance", "-7", kDefault},
      {"XTriggerDistance", "abc", kDefault},
      {"XTriggerDistance", "0x40", kDefault},
      {"XTriggerDistance", "50px", 50},
      {"XTriggerDistance", "+50", 50},
      {"XTriggerDistance", "\xA3\xB5\xA3\xB0", 50},  // full-width 5 0
      {"XTriggerDistance", "4294967346", 50},        // 2^32 + 50
      {"XTriggerDistance", "100000", 100000},
      {"YTriggerDistance", "-1", kDefault},
      {"YTriggerDistance", "33", 33},
      {"AutoStart", "-7", -7},
      {"AutoStart", "2", 2},
      {"AutoStart", "yes", 0},
      {"AutoStart", "1", 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string ini = UseCaseFolder(++n);
    std::string text = "[Setting]\r\n";
    for (const char* key : {kAutoStartKey, kXTriggerDistanceKey, kYTriggerDistanceKey}) {
      text += std::string(key) + "=" + (key == std::string(c.key) ? c.text : "0") + "\r\n";
    }
    ASSERT_TRUE(WriteFileBytes(ini, text)) << ini;
    ASSERT_TRUE(SetRunValue(REG_SZ, "stale"));

    LoadSettings();

    SettingsRecord expected = Defaults();
    int32_t* field = c.key == std::string("AutoStart")          ? &expected.AutoStart
                     : c.key == std::string("XTriggerDistance") ? &expected.XTriggerDistance
                                                                : &expected.YTriggerDistance;
    if (c.expected != kDefault) *field = c.expected;
    EXPECT_EQ(Fields(m_record), Fields(expected)) << c.key << "=" << c.text;
    EXPECT_EQ(ReadFileBytes(ini), text) << c.key << "=" << c.text;
    const auto run = ReadRunValue();
    if (expected.AutoStart == 1) {
      EXPECT_EQ(run.data, Quoted() + '\0') << "autostart 1 registers the quoted path";
    } else {
      EXPECT_FALSE(run.present) << c.key << "=" << c.text << " is no autostart";
    }
  }
}

struct FileCase {
  const char* what;
  std::string text;
  SettingsRecord expected;
};

TEST_F(SettingsFileTest, ForeignSectionsAndKeysAreIgnored) {
  const SettingsRecord defaults = Defaults();
  const FileCase cases[] = {
      {"no [Setting] section", "[Other]\r\nAutoStart=1\r\nXTriggerDistance=50\r\n", defaults},
      {"empty file", "", defaults},
      {"a Sensitivity key",
       "[Setting]\r\nSensitivity=9\r\nXTriggerDistance=60\r\n",
       {0, 60, defaults.YTriggerDistance, 5}},
      {"keys of another section after ours",
       "[Setting]\r\nYTriggerDistance=70\r\n[Next]\r\nXTriggerDistance=1\r\nAutoStart=1\r\n",
       {0, defaults.XTriggerDistance, 70, 5}},
      {"comments and a commented-out key", ";x\r\n[Setting]\r\n;XTriggerDistance=5\r\nAutoStart=0\r\n", defaults},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string ini = UseCaseFolder(++n);
    ASSERT_TRUE(WriteFileBytes(ini, c.text)) << ini;
    m_record = {3, 3, 3, 3};

    LoadSettings();

    EXPECT_EQ(Fields(m_record), Fields(c.expected)) << c.what;
    EXPECT_EQ(ReadFileBytes(ini), c.text) << c.what << ": the file is not rewritten";
    EXPECT_FALSE(ReadRunValue().present) << c.what;
  }
}

TEST_F(SettingsFileTest, DirectoryNamedLikeTheFileCountsAsExistingAndGivesDefaults) {
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  m_record = {3, 3, 3, 3};

  LoadSettings();
  EXPECT_EQ(Fields(m_record), Fields(Defaults()));
  SaveSettings();  // fails silently

  EXPECT_EQ(GetFileAttributesA(Ini().c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((Ini() + "\\*").c_str(), &found);
  int entries = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") ++entries;
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  EXPECT_EQ(entries, 0) << "nothing is written into the directory";
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsKeysAndComments) {
  const std::string text =
      ";head comment\r\n"
      "[Other]\r\n"
      "AutoStart=9\r\n"
      "[Setting]\r\n"
      ";about autostart\r\n"
      "AutoStart=0\r\n"
      "Extra=keep me\r\n"
      "XTriggerDistance=abc\r\n"
      "[Last]\r\n"
      "k=v\r\n";
  ASSERT_TRUE(WriteFileBytes(Ini(), text)) << Ini();
  m_record = {2, 300, -4, 9};

  SaveSettings();

  // A key the section lacked is added to it; Sensitivity is never written.
  const std::vector<std::string> expected = {
      ";head comment",       "[Other]",     "AutoStart=9",   "[Setting]",
      ";about autostart",    "AutoStart=2", "Extra=keep me", "XTriggerDistance=300",
      "YTriggerDistance=-4", "[Last]",      "k=v",
  };
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), expected);
  EXPECT_EQ(Fields(m_record), Fields({2, 300, -4, 9}));
}

TEST_F(SettingsFileTest, SaveWithoutAFileWritesTheDefaultTextFirst) {
  m_record = {1, 55, 66, 5};
  SaveSettings();
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), DefaultLinesWith("1", "55", "66"));
  EXPECT_FALSE(ReadRunValue().present) << "saving does not touch the registry";
}

TEST_F(SettingsFileTest, UnusableFileLeavesTheValuesInMemory) {
  // A folder that does not exist: nothing can be created.
  UseExe(m_folder + "\\missing\\Quillfinch.exe");
  m_record = {3, 3, 3, 3};
  LoadSettings();
  EXPECT_EQ(Fields(m_record), Fields(Defaults()));
  EXPECT_FALSE(FileExists(m_folder + "\\missing"));
  m_record = {1, 2, 3, 4};
  SaveSettings();
  EXPECT_EQ(Fields(m_record), Fields({1, 2, 3, 4}));

  // A file held open without sharing: reads give the defaults, writes are lost.
  UseExe(m_folder + "\\Quillfinch.exe");
  const std::string text = "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=50\r\nYTriggerDistance=60\r\n";
  ASSERT_TRUE(WriteFileBytes(Ini(), text)) << Ini();
  HANDLE held = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  LoadSettings();
  EXPECT_EQ(Fields(m_record), Fields(Defaults()));
  SaveSettings();
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(Ini()), text);
}

TEST_F(SettingsFileTest, WithoutAModulePathTheFileIsIniInTheCurrentFolder) {
  platform::Api().GetModuleFileNameA = settings_test::FailingGetModuleFileNameA;
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string windowsIni = std::string(windows) + "\\ini";
  DeleteFileA(windowsIni.c_str());
  char previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));

  EXPECT_FALSE(ConfigFileExists());
  LoadSettings();
  const SettingsRecord first = m_record;
  m_record.AutoStart = 2;
  SaveSettings();
  m_record = {};
  const bool existsNow = ConfigFileExists();
  LoadSettings();

  SetCurrentDirectoryA(previous);
  EXPECT_EQ(Fields(first), Fields(Defaults()));
  EXPECT_TRUE(existsNow);
  EXPECT_EQ(Fields(m_record), Fields(Defaults(2))) << "what was saved is what is read back";
  const std::string ini = m_folder + "\\ini";
  EXPECT_EQ(NonBlankLines(ReadFileBytes(ini)),
            DefaultLinesWith("2", std::to_string(first.XTriggerDistance), std::to_string(first.YTriggerDistance)));
  EXPECT_FALSE(FileExists(windowsIni)) << "nothing goes into the Windows folder";
}

// --- what a save reports ---------------------------------------------------------

// The real writers, except for the faults the test turns on.
int g_writeFileBytes = -1;  // -1: the real WriteFile; otherwise how many bytes a full disk takes
const char* g_refusedKey = nullptr;

BOOL WINAPI WriteFileOnAFillingDisk(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (g_writeFileBytes < 0) return platform::RealApi().WriteFile(file, data, size, written, overlapped);
  const DWORD taken = std::min<DWORD>(size, static_cast<DWORD>(g_writeFileBytes));
  return platform::RealApi().WriteFile(file, data, taken, written, overlapped);
}

BOOL WINAPI WriteProfileRefusingOneKey(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (g_refusedKey && key && lstrcmpA(key, g_refusedKey) == 0) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return platform::RealApi().WritePrivateProfileStringA(section, key, value, file);
}

struct SaveCase {
  const char* what;
  std::function<void(const std::string& ini)> arrange;
  bool loadFails;  // the first load (no file, unless arranged) reports the file
  bool saveFails;
};

TEST_F(SettingsFileTest, SavesReportWhetherTheFileWasWrittenWhole) {
  platform::Api().WriteFile = WriteFileOnAFillingDisk;
  platform::Api().WritePrivateProfileStringA = WriteProfileRefusingOneKey;
  const std::string text = "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=50\r\nYTriggerDistance=60\r\n";
  HANDLE held = INVALID_HANDLE_VALUE;
  const SaveCase cases[] = {
      {"a writable folder", [](const std::string&) {}, false, false},
      {"a folder that does not exist", [&](const std::string&) { UseExe(m_folder + "\\missing\\Quillfinch.exe"); },
       true, true},
      // The load finds the file and writes nothing; the save is refused.
      {"the file held open without sharing",
       [&](const std::string& ini) {
         ASSERT_TRUE(WriteFileBytes(ini, text)) << ini;
         held = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       false, true},
      {"a directory of the file's name",
       [](const std::string& ini) { ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr)); }, false, true},
      // The profile writes that follow succeed: only the count tells. A
      // later save finds the file and writes its keys.
      {"a disk that fills up after 100 bytes of the default text", [](const std::string&) { g_writeFileBytes = 100; },
       true, false},
      {"the last key refused", [](const std::string&) { g_refusedKey = kYTriggerDistanceKey; }, true, true},
  };
  int n = 0;
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = UseCaseFolder(++n);
    g_writeFileBytes = -1;
    g_refusedKey = nullptr;
    ASSERT_NO_FATAL_FAILURE(c.arrange(ini));
    const std::string where = ConfigFilePath();

    const SaveFailures loaded = LoadSettings();
    EXPECT_EQ(loaded.configFile, c.loadFails);
    if (c.loadFails) {
      EXPECT_EQ(loaded.configFilePath, where);
    }
    EXPECT_FALSE(loaded.exeUnnamed);
    m_record = {1, 300, 200, 5};
    const SaveFailures saved = SaveSettings();
    EXPECT_EQ(saved.configFile, c.saveFails);
    if (c.saveFails) {
      EXPECT_EQ(saved.configFilePath, where);
    }
    EXPECT_EQ(saved.autoStart, AutoStartSync::Agrees) << "saving does not touch the registry";
    EXPECT_FALSE(saved.exeUnnamed);
    EXPECT_EQ(Fields(m_record), Fields({1, 300, 200, 5})) << "the values stay in memory";
    if (g_refusedKey) {
      // What could be written was: the keys before the refused one.
      const std::string written = ReadFileBytes(ini);
      EXPECT_TRUE(HasLineIn(written, "AutoStart=1")) << written;
      EXPECT_TRUE(HasLineIn(written, "XTriggerDistance=300")) << written;
    }
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
      EXPECT_EQ(ReadFileBytes(ini), text) << "nothing half-written";
    }
  }
  g_writeFileBytes = -1;
  g_refusedKey = nullptr;
  EXPECT_TRUE(WriteDefaultConfigFile());
  g_writeFileBytes = 351;
  EXPECT_FALSE(WriteDefaultConfigFile()) << "one byte short of the default text";
  g_writeFileBytes = -1;
}

// --- an exe path the code page cannot spell, or one too long -------------------

using test_support::DeleteRunValue;
using test_support::NamesTheSameFile;
using test_support::Narrowed;
using test_support::Widened;

// An empty file at the end of a chain of folders made on the way.
std::wstring MakeExeIn(const std::wstring& base, const std::vector<std::wstring>& folders) {
  std::wstring path = base;
  CreateDirectoryW(path.c_str(), nullptr);
  for (const std::wstring& folder : folders) {
    path += L"\\" + folder;
    CreateDirectoryW(path.c_str(), nullptr);
  }
  path += L"\\Quillfinch.exe";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return path;
}

bool WidePathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring BesideExe(const std::wstring& exe, const wchar_t* name) {
  return exe.substr(0, exe.rfind(L'\\') + 1) + name;
}

const std::wstring kHangulFolder = L"\xD55C\xAE00 folder";  // 한글 folder

// As Windows documents it (this Wine takes long paths either way): the
// wide call takes a path of MAX_PATH characters or more only behind "\\?\".
DWORD WINAPI ShortPathWithTheDocumentedLimit(LPCWSTR path, LPWSTR buffer, DWORD size) {
  if (lstrlenW(path) >= MAX_PATH && std::wstring(path).compare(0, 4, L"\\\\?\\") != 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  return platform::RealApi().GetShortPathNameW(path, buffer, size);
}

struct UnspellableCase {
  const char* what;
  std::vector<std::wstring> folders;
  bool documentedLimit;  // the short path asked of the call as Windows takes it
};

TEST_F(SettingsFileTest, AnExeTheAnsiPathCannotNameIsWorkedOnByItsShortPath) {
  const std::vector<std::wstring> longFolders = {std::wstring(130, L'a'), std::wstring(130, L'b')};
  const UnspellableCase cases[] = {
      {"a folder named in Hangul", {kHangulFolder}, false},
      {"a path of more than 260 characters", longFolders, false},
      {"a path of more than 260 characters, asked as Windows takes it", longFolders, true},
  };
  const platform::WinApi asFixed = platform::Api();
  int n = 0;
  for (const UnspellableCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Api() = asFixed;
    if (c.documentedLimit) platform::Api().GetShortPathNameW = ShortPathWithTheDocumentedLimit;
    const std::wstring exe = MakeExeIn(Widened(m_folder) + L"\\case" + std::to_wstring(++n), c.folders);
    ASSERT_TRUE(WidePathExists(exe));
    UseWideExe(exe);
    const bool unspellable = Narrowed(exe).find('?') != std::string::npos;
    ASSERT_TRUE(unspellable || exe.size() >= MAX_PATH) << "the ANSI path would do";
    DeleteRunValue();

    const ExeLocation location = LocateExe();
    EXPECT_TRUE(location.namesRunningFile);
    EXPECT_EQ(location.path.find('?'), std::string::npos) << location.path;
    EXPECT_LT(location.path.size(), static_cast<size_t>(MAX_PATH)) << location.path;
    EXPECT_TRUE(NamesTheSameFile(location.path, exe)) << location.path;
    const std::string name = "\\Quillfinch.exe";
    EXPECT_EQ(location.path.substr(location.path.size() - name.size()), name) << "the exe keeps its own name";
    EXPECT_EQ(ExePath(), location.path);

    m_record = {7, 7, 7, 7};
    const SaveFailures loaded = LoadSettings();
    EXPECT_FALSE(loaded.Any()) << SaveFailureMessage(loaded);
    EXPECT_TRUE(WidePathExists(BesideExe(exe, L"Quillfinch.ini"))) << "no INI beside the exe";
    EXPECT_EQ(NonBlankLines(ReadFileBytes(ConfigFilePath())),
              DefaultLinesWith("0", std::to_string(Defaults().XTriggerDistance),
                               std::to_string(Defaults().YTriggerDistance)));
    EXPECT_TRUE(ConfigFileExists()) << "the next start would be a first run again";

    EXPECT_EQ(SyncAutoStart(true), AutoStartSync::Agrees);
    const test_support::RunValue run = ReadRunValue();
    EXPECT_EQ(run.data, "\"" + location.path + "\"" + '\0');
    EXPECT_TRUE(NamesTheSameFile(run.data.substr(1, run.data.size() - 3), exe)) << run.data;
  }
}

// Where the volume keeps no 8.3 names, Windows gives the long path back.
DWORD WINAPI ShortPathOnAVolumeWithoutShortNames(LPCWSTR path, LPWSTR buffer, DWORD size) {
  const DWORD length = static_cast<DWORD>(lstrlenW(path));
  if (length >= size) return length + 1;
  CopyMemory(buffer, path, (length + 1) * sizeof(wchar_t));
  return length;
}

TEST_F(SettingsFileTest, WithoutAUsableShortFormTheSaveSaysWhyAndNoRunValueNamesAnotherFile) {
  platform::Api().GetShortPathNameW = ShortPathOnAVolumeWithoutShortNames;
  const std::wstring exe = MakeExeIn(Widened(m_folder) + L"\\case", {kHangulFolder});
  UseWideExe(exe);

  const ExeLocation location = LocateExe();
  EXPECT_FALSE(location.namesRunningFile);
  EXPECT_EQ(location.path, Narrowed(exe)) << "the ANSI path, as the system gave it";

  m_record = {7, 7, 7, 7};
  const SaveFailures loaded = LoadSettings();
  EXPECT_TRUE(loaded.configFile);
  EXPECT_TRUE(loaded.exeUnnamed);
  EXPECT_EQ(loaded.autoStart, AutoStartSync::Agrees) << "AutoStart 0 needs no path";
  EXPECT_EQ(Fields(m_record), Fields(Defaults())) << "the defaults hold for the run";
  EXPECT_FALSE(WidePathExists(BesideExe(exe, L"Quillfinch.ini")));

  const std::string stale = std::string("\"C:\\old\\Quillfinch.exe\"") + '\0';
  for (const bool valueBefore : {false, true}) {
    DeleteRunValue();
    if (valueBefore) {
      ASSERT_TRUE(SetRunValue(REG_SZ, stale));
    }
    EXPECT_EQ(SyncAutoStart(true), AutoStartSync::ExeUnnamed) << valueBefore;
    const test_support::RunValue run = ReadRunValue();
    EXPECT_EQ(run.present, valueBefore) << run.data;
    if (valueBefore) {
      EXPECT_EQ(run.data, stale);
    }
  }
  // Removing needs no path of ours.
  EXPECT_EQ(SyncAutoStart(false), AutoStartSync::Agrees);
  EXPECT_FALSE(ReadRunValue().present);
}

}  // namespace
