// The configuration file through the real profile API and file system: the
// paths, the first load, value texts, foreign content, saving, and the
// places where the file cannot be used.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "settings/autostart_win.h"
#include "settings/config_copy.h"
#include "settings/config_text.h"
#include "settings/settings_file_win.h"
#include "tests/common/auto_start_sync_print.h"
#include "tests/common/screen.h"
#include "tests/win32/settings_record.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::FileExists;
using test_support::HandEditedIni;
using test_support::HandEditedLinesAfterASave;
using test_support::IniText;
using test_support::kHandEditedY;
using test_support::NonBlankLines;
using test_support::ReadFileBytes;
using test_support::ReadRunValue;
using test_support::Record;
using test_support::SameSettings;
using test_support::SetRunValue;
using test_support::WriteFileBytes;

using SettingsFileTest = settings_test::ProgramFolderTest;

// Compares whole lines, so looking for "AutoStart=1" is not satisfied by "AutoStart=10" or by a
// commented-out ";AutoStart=1".
bool HasLineIn(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = NonBlankLines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The names in the folder of a file.
std::vector<std::string> FolderEntriesOf(const std::string& file) {
  return test_support::FolderEntries(file.substr(0, file.rfind('\\')));
}

// The default text's non-blank lines with the record's three saved fields
// filled in. What a load gives when no distance comes from the file is
// Record(): the distances of this screen.
std::vector<std::string> DefaultLinesWith(const SettingsRecord& saved) {
  std::vector<std::string> lines = NonBlankLines(std::string(DefaultConfigText()));
  for (auto& line : lines) {
    if (line == "AutoStart=0") line = "AutoStart=" + std::to_string(saved.AutoStart);
    if (line == "XTriggerDistance=") line = "XTriggerDistance=" + std::to_string(saved.XTriggerDistance);
    if (line == "YTriggerDistance=") line = "YTriggerDistance=" + std::to_string(saved.YTriggerDistance);
  }
  return lines;
}

// One reported module path and the two paths that must be derived from it.
struct PathCase {
  std::string modulePath;
  std::string exePath;
  std::string configPath;
};

// The INI path is the exe path cut at a dot and continued with "ini". The dot may sit in a folder
// name, so "D:\\Tools\\new.dir\\locator" gives "D:\\Tools\\new.ini", and a path with no dot gives
// just "ini". Blanks around the path are trimmed, the double-byte A1 A1 space included. A byte
// 0x2E that follows the lead byte 0x81 belongs to that character and is not taken as the dot.
TEST_F(SettingsFileTest, PathsFollowTheReportedModulePath) {
  // 3 + 1100 = 1103 characters, past the 1024-byte buffer. The cut falls inside the folder name,
  // so the ".exe" is lost and the INI path has no dot to work from. In the last row 7 characters
  // of "C:\\a.b\\" leave room for 1017 of the c's.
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
    // The message shows only the first 40 characters, as some paths here are over a thousand long.
    EXPECT_EQ(ExePath(), c.exePath) << c.modulePath.substr(0, 40);
    EXPECT_EQ(ConfigFilePath(), c.configPath) << c.modulePath.substr(0, 40);
  }

  // A failed call counts as an empty path, which has no dot and so ends in the same bare "ini" as
  // a path without an extension.
  platform::Api().GetModuleFileNameA = settings_test::FailingGetModuleFileNameA;
  EXPECT_EQ(ExePath(), "");
  EXPECT_EQ(ConfigFilePath(), "ini");
}

// The check is about the name, not about a readable file. The file has to go before the directory
// is made, since both use the same name.
TEST_F(SettingsFileTest, ExistsForAFileOrADirectoryOfThatName) {
  EXPECT_FALSE(ConfigFileExists());
  ASSERT_TRUE(WriteFileBytes(Ini(), "")) << Ini();
  EXPECT_TRUE(ConfigFileExists());
  ASSERT_TRUE(DeleteFileA(Ini().c_str()));
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  EXPECT_TRUE(ConfigFileExists());
}

// What the file that the profile writer is handed held before each write.
std::vector<std::string> g_beforeEachWrite;

BOOL WINAPI WriteProfileNotingTheFile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  g_beforeEachWrite.push_back(ReadFileBytes(file));
  return platform::RealApi().WritePrivateProfileStringA(section, key, value, file);
}

TEST_F(SettingsFileTest, ANewFileStartsAsExactlyTheDefaultTextAndReplacesALongerOne) {
  platform::Api().WritePrivateProfileStringA = WriteProfileNotingTheFile;
  const std::string longer(2000, 'x');
  for (const bool fileBefore : {false, true}) {
    SCOPED_TRACE(fileBefore ? "restoring the defaults over a longer file" : "the first load");
    if (fileBefore) {
      ASSERT_TRUE(WriteFileBytes(Ini(), longer)) << Ini();
    }
    g_beforeEachWrite.clear();

    const SaveFailures failures = fileBefore ? LoadDefaultSettings() : LoadSettings();

    EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
    ASSERT_EQ(g_beforeEachWrite.size(), 3u) << "the three keys";
    EXPECT_EQ(g_beforeEachWrite.front(), DefaultConfigText()) << "the 352 bytes, nothing more";
    EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), DefaultLinesWith(Record()));
  }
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
    m_record = Record::Every(7);

    LoadSettings();

    EXPECT_TRUE(SameSettings(m_record, Record())) << ini;
    EXPECT_EQ(NonBlankLines(ReadFileBytes(ini)), DefaultLinesWith(Record())) << ini;
    EXPECT_FALSE(ReadRunValue().present) << "autostart 0 removes the registration";
    // Every handle on the file is closed again: an exclusive open succeeds.
    HANDLE file = CreateFileA(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << ini;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

// One value text for one key, and the number the load must make of it.
struct ValueCase {
  const char* key;
  std::string text;
  int32_t expected;  // kDefault: the screen default
};
// A marker rather than a value to load: the screen size is only known at run time, so the rows
// name the default by this number and the loop leaves the field as Defaults() set it.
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

    SettingsRecord expected = Record();
    int32_t* field = c.key == std::string("AutoStart")          ? &expected.AutoStart
                     : c.key == std::string("XTriggerDistance") ? &expected.XTriggerDistance
                                                                : &expected.YTriggerDistance;
    if (c.expected != kDefault) *field = c.expected;
    EXPECT_TRUE(SameSettings(m_record, expected)) << c.key << "=" << c.text;
    EXPECT_EQ(ReadFileBytes(ini), text) << c.key << "=" << c.text;
    const auto run = ReadRunValue();
    if (expected.AutoStart == 1) {
      EXPECT_EQ(run.data, Quoted() + '\0') << "autostart 1 registers the quoted path";
    } else {
      EXPECT_FALSE(run.present) << c.key << "=" << c.text << " is no autostart";
    }
  }
}

// A whole file content and the record that a load must give for it.
struct FileCase {
  const char* what;
  std::string text;
  SettingsRecord expected;
};

TEST_F(SettingsFileTest, ForeignSectionsAndKeysAreIgnored) {
  const FileCase cases[] = {
      {"no [Setting] section", "[Other]\r\nAutoStart=1\r\nXTriggerDistance=50\r\n", Record()},
      {"empty file", "", Record()},
      {"a Sensitivity key", "[Setting]\r\nSensitivity=9\r\nXTriggerDistance=60\r\n", Record().XTriggerDistance(60)},
      {"keys of another section after ours",
       "[Setting]\r\nYTriggerDistance=70\r\n[Next]\r\nXTriggerDistance=1\r\nAutoStart=1\r\n",
       Record().YTriggerDistance(70)},
      {"comments and a commented-out key", ";x\r\n[Setting]\r\n;XTriggerDistance=5\r\nAutoStart=0\r\n", Record()},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string ini = UseCaseFolder(++n);
    ASSERT_TRUE(WriteFileBytes(ini, c.text)) << ini;
    m_record = Record::Every(3);

    LoadSettings();

    EXPECT_TRUE(SameSettings(m_record, c.expected)) << c.what;
    EXPECT_EQ(ReadFileBytes(ini), c.text) << c.what << ": the file is not rewritten";
    EXPECT_FALSE(ReadRunValue().present) << c.what;
  }
}

TEST_F(SettingsFileTest, DirectoryNamedLikeTheFileCountsAsExistingAndGivesDefaults) {
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  m_record = Record::Every(3);

  LoadSettings();
  EXPECT_TRUE(SameSettings(m_record, Record()));
  SaveSettings();  // fails silently

  EXPECT_EQ(GetFileAttributesA(Ini().c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  const std::vector<std::string> entries = test_support::FolderEntries(Ini());
  EXPECT_TRUE(entries.empty()) << "written into the directory: " << entries.front();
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
  const SettingsRecord saved = Record().AutoStart(2).XTriggerDistance(300).YTriggerDistance(-4).Sensitivity(9);
  m_record = saved;

  SaveSettings();

  // A key the section lacked is added to it; Sensitivity is never written.
  const std::vector<std::string> expected = {
      ";head comment",       "[Other]",     "AutoStart=9",   "[Setting]",
      ";about autostart",    "AutoStart=2", "Extra=keep me", "XTriggerDistance=300",
      "YTriggerDistance=-4", "[Last]",      "k=v",
  };
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), expected);
  EXPECT_TRUE(SameSettings(m_record, saved));
}

TEST_F(SettingsFileTest, SaveWithoutAFileWritesTheDefaultTextFirst) {
  m_record = Record().AutoStart(1).XTriggerDistance(55).YTriggerDistance(66);
  SaveSettings();
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), DefaultLinesWith(m_record));
  EXPECT_FALSE(ReadRunValue().present) << "saving does not touch the registry";
}

TEST_F(SettingsFileTest, UnusableFileLeavesTheValuesInMemory) {
  // A folder that does not exist: nothing can be created.
  UseExe(m_folder + "\\missing\\Quillfinch.exe");
  m_record = Record::Every(3);
  LoadSettings();
  EXPECT_TRUE(SameSettings(m_record, Record()));
  EXPECT_FALSE(FileExists(m_folder + "\\missing"));
  const SettingsRecord unsaved = Record().AutoStart(1).XTriggerDistance(2).YTriggerDistance(3).Sensitivity(4);
  m_record = unsaved;
  SaveSettings();
  EXPECT_TRUE(SameSettings(m_record, unsaved));

  // A file held open without sharing: reads give the defaults, writes are lost.
  UseExe(m_folder + "\\Quillfinch.exe");
  const std::string text = "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=50\r\nYTriggerDistance=60\r\n";
  ASSERT_TRUE(WriteFileBytes(Ini(), text)) << Ini();
  HANDLE held = CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  LoadSettings();
  EXPECT_TRUE(SameSettings(m_record, Record()));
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
  EXPECT_TRUE(SameSettings(first, Record()));
  EXPECT_TRUE(existsNow);
  EXPECT_TRUE(SameSettings(m_record, Record().AutoStart(2))) << "what was saved is what is read back";
  const std::string ini = m_folder + "\\ini";
  EXPECT_EQ(NonBlankLines(ReadFileBytes(ini)), DefaultLinesWith(Record().AutoStart(2)));
  EXPECT_FALSE(FileExists(windowsIni)) << "nothing goes into the Windows folder";
}

// --- what a save reports ---------------------------------------------------------

// The real writers, except for the faults the test turns on.
int g_writeFileBytes = -1;  // -1: the real WriteFile; otherwise how many bytes a full disk takes
// Null refuses nothing; otherwise the name of the one key whose write fails.
const char* g_refusedKey = nullptr;

// Like a full disk, this writes less than asked and still returns TRUE, so the caller can notice
// only by comparing the written count with the size. The limit applies to each call separately and
// is not used up.
BOOL WINAPI WriteFileOnAFillingDisk(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (g_writeFileBytes < 0) return platform::RealApi().WriteFile(file, data, size, written, overlapped);
  const DWORD taken = std::min<DWORD>(size, static_cast<DWORD>(g_writeFileBytes));
  return platform::RealApi().WriteFile(file, data, taken, written, overlapped);
}

// The refusal comes before the real call, so the file keeps what the earlier keys put there. The
// null check on the key comes first because lstrcmpA needs a string.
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
  DWORD errorCode;  // what the box gives for the failures
  bool diskFull;
};

TEST_F(SettingsFileTest, SavesReportWhetherTheFileWasWrittenWhole) {
  platform::Api().WriteFile = WriteFileOnAFillingDisk;
  platform::Api().WritePrivateProfileStringA = WriteProfileRefusingOneKey;
  const std::string text = "[Setting]\r\nAutoStart=0\r\nXTriggerDistance=50\r\nYTriggerDistance=60\r\n";
  HANDLE held = INVALID_HANDLE_VALUE;
  const SaveCase cases[] = {
      {"a writable folder", [](const std::string&) {}, false, false, 0, false},
      {"a folder that does not exist", [&](const std::string&) { UseExe(m_folder + "\\missing\\Quillfinch.exe"); },
       true, true, ERROR_PATH_NOT_FOUND, false},
      // The load finds the file and writes nothing; the save is refused.
      {"the file held open without sharing",
       [&](const std::string& ini) {
         ASSERT_TRUE(WriteFileBytes(ini, text)) << ini;
         held = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       false, true, ERROR_SHARING_VIOLATION, false},
      {"a directory of the file's name",
       [](const std::string& ini) { ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr)); }, false, true,
       ERROR_ACCESS_DENIED, false},
      // Only the count tells; no file is left half-written for the next
      // start to read, so the save that follows fails alike.
      {"a disk that fills up one byte short of the default text", [](const std::string&) { g_writeFileBytes = 351; },
       true, true, ERROR_DISK_FULL, true},
      {"the last key refused", [](const std::string&) { g_refusedKey = kYTriggerDistanceKey; }, true, true,
       ERROR_DISK_FULL, true},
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
      EXPECT_EQ(loaded.errorCode, c.errorCode);
      EXPECT_EQ(loaded.diskFull, c.diskFull);
      EXPECT_FALSE(FileExists(where)) << "a half-written file left for the next start to read";
    }
    EXPECT_FALSE(loaded.exeUnnamed);
    // Held without sharing, the file cannot be read here either.
    const std::string before = held != INVALID_HANDLE_VALUE ? text : ReadFileBytes(where);
    const SettingsRecord values = Record().AutoStart(1).XTriggerDistance(300).YTriggerDistance(200);
    m_record = values;
    const SaveFailures saved = SaveSettings();
    EXPECT_EQ(saved.configFile, c.saveFails);
    if (c.saveFails) {
      EXPECT_EQ(saved.configFilePath, where);
      EXPECT_EQ(saved.errorCode, c.errorCode);
      EXPECT_EQ(saved.diskFull, c.diskFull);
    }
    EXPECT_EQ(saved.autoStart, AutoStartSync::Agrees) << "saving does not touch the registry";
    EXPECT_FALSE(saved.exeUnnamed);
    EXPECT_TRUE(SameSettings(m_record, values)) << "the values stay in memory";
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
    if (c.saveFails) {
      EXPECT_EQ(ReadFileBytes(where), before) << "nothing half-written";
    } else {
      EXPECT_TRUE(HasLineIn(ReadFileBytes(where), "XTriggerDistance=300"));
    }
    EXPECT_FALSE(FileExists(where.substr(0, where.size() - 1) + "~")) << "the save's copy stayed";
  }
  g_writeFileBytes = -1;
  g_refusedKey = nullptr;
}

// --- a save replaces the file whole or not at all ------------------------------

enum class DiskFault {
  None,
  CutReportedDone,   // what the profile writer reports done was cut, as Wine's on a full volume
  CutWithoutAWord,   // the same, no error left behind either
  CopyTakesNothing,  // the copy's first write finds no room
  KeyRefused,        // the profile writer refuses a key
  FlushRefused,      // the copy cannot be put on the disk
  RenameRefused,     // the copy cannot take the file's place
};

struct FaultState {
  DiskFault fault = DiskFault::None;
  int cutOnWrite = 0;         // the profile write (1..3) that is cut
  std::size_t cutAt = 0;      // bytes left of the file by a cut
  std::size_t cutOffEnd = 0;  // or bytes taken off its end
  bool volumeFull = false;    // what the free-space query answers
  long long freeBytes = -1;   // or this, where not -1
  int writes = 0;
  DWORD renameFlags = 0;  // what the last rename asked for
};
FaultState g_disk;

void CutFile(LPCSTR file, std::size_t bytes) {
  HANDLE handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  SetFilePointer(handle, static_cast<LONG>(bytes), nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  CloseHandle(handle);
}

BOOL WINAPI ProfileWriteOnAFaultyDisk(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  ++g_disk.writes;
  if (g_disk.fault == DiskFault::KeyRefused && g_disk.writes == 3) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  const BOOL wrote = platform::RealApi().WritePrivateProfileStringA(section, key, value, file);
  const bool cut = g_disk.fault == DiskFault::CutReportedDone || g_disk.fault == DiskFault::CutWithoutAWord;
  if (cut && g_disk.writes == g_disk.cutOnWrite) {
    const std::size_t size = ReadFileBytes(file).size();
    CutFile(file, g_disk.cutOffEnd != 0 ? size - g_disk.cutOffEnd : g_disk.cutAt);
    SetLastError(g_disk.fault == DiskFault::CutReportedDone ? ERROR_DISK_FULL : 0);
  }
  return wrote;
}

BOOL WINAPI WriteFileOnAFaultyDisk(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (g_disk.fault == DiskFault::CopyTakesNothing) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return platform::RealApi().WriteFile(file, data, size, written, overlapped);
}

BOOL WINAPI FlushOnAFaultyDisk(HANDLE file) {
  if (g_disk.fault == DiskFault::FlushRefused) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return platform::RealApi().FlushFileBuffers(file);
}

BOOL WINAPI MoveOnAFaultyDisk(LPCSTR from, LPCSTR to, DWORD flags) {
  g_disk.renameFlags = flags;
  if (g_disk.fault == DiskFault::RenameRefused) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return platform::RealApi().MoveFileExA(from, to, flags);
}

BOOL WINAPI FreeSpaceOfAFaultyDisk(LPCSTR folder, PULARGE_INTEGER available, PULARGE_INTEGER total,
                                   PULARGE_INTEGER free) {
  const BOOL answered = platform::RealApi().GetDiskFreeSpaceExA(folder, available, total, free);
  if (g_disk.volumeFull) {
    if (available) available->QuadPart = 0;
    if (free) free->QuadPart = 0;
  }
  if (g_disk.freeBytes >= 0 && available) available->QuadPart = static_cast<ULONGLONG>(g_disk.freeBytes);
  return answered;
}

class WholeFileTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    g_disk = FaultState();
    platform::Api().WritePrivateProfileStringA = ProfileWriteOnAFaultyDisk;
    platform::Api().WriteFile = WriteFileOnAFaultyDisk;
    platform::Api().FlushFileBuffers = FlushOnAFaultyDisk;
    platform::Api().MoveFileExA = MoveOnAFaultyDisk;
    platform::Api().GetDiskFreeSpaceExA = FreeSpaceOfAFaultyDisk;
  }
  void TearDown() override {
    g_disk = FaultState();
    SettingsFileTest::TearDown();
  }
  std::string Copy() const { return m_folder + "\\Quillfinch.in~"; }
};

struct WholeFileCase {
  const char* what;
  FaultState disk;
  DWORD errorCode;
  bool diskFull;
  bool unchecked;  // the copy was written but did not hold the save
};

// Room on the volume for the copy of a file of the given size with its
// three key lines of at most 30 bytes, less the bytes given.
long long RoomForTheCopyOf(std::size_t bytes, long long less) { return static_cast<long long>(bytes) + 90 - less; }

TEST_F(WholeFileTest, ASaveThatCannotBeMadeWholeLeavesTheFileByteForByte) {
  const std::string before = HandEditedIni();
  ASSERT_GT(before.size(), 8000u);
  // clang-format off
  const WholeFileCase cases[] = {
      // As Wine leaves a file it rewrote on a full volume: cut where the disk
      // ran out, the write reported done, the error left behind.
      {"cut at 8192 bytes", {DiskFault::CutReportedDone, 3, 8192}, ERROR_DISK_FULL, true, true},
      {"emptied", {DiskFault::CutReportedDone, 1, 0}, ERROR_DISK_FULL, true, true},
      // The new value cut to its first digit: "XTriggerDistance=1".
      {"cut inside the new value", {DiskFault::CutReportedDone, 3, 0, 4}, ERROR_DISK_FULL, true, true},
      {"cut among the user's notes", {DiskFault::CutReportedDone, 2, 2000}, ERROR_DISK_FULL, true, true},
      // No error to go by: the volume's free space tells whether it was full.
      {"cut without a word on a full volume", {DiskFault::CutWithoutAWord, 3, 8192, 0, true}, ERROR_DISK_FULL, true,
       true},
      {"cut without a word, a byte short of room for the copy",
       {DiskFault::CutWithoutAWord, 3, 8192, 0, false, RoomForTheCopyOf(before.size(), 1)}, ERROR_DISK_FULL, true, true},
      // Room for it: nothing explains the cut, and the box says what was found.
      {"cut without a word, just room for the copy",
       {DiskFault::CutWithoutAWord, 3, 8192, 0, false, RoomForTheCopyOf(before.size(), 0)}, 0, false, true},
      {"cut without a word, the volume with room", {DiskFault::CutWithoutAWord, 3, 8192}, 0, false, true},
      {"no room for the copy", {DiskFault::CopyTakesNothing}, ERROR_DISK_FULL, true, false},
      {"the last key refused", {DiskFault::KeyRefused}, ERROR_LOCK_VIOLATION, false, false},
      {"the copy not put on the disk", {DiskFault::FlushRefused}, ERROR_WRITE_FAULT, false, false},
      {"the rename refused", {DiskFault::RenameRefused}, ERROR_ACCESS_DENIED, false, false},
  };
  // clang-format on
  for (const WholeFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(Ini(), before)) << Ini();
    g_disk = c.disk;
    const SettingsRecord values = Record().AutoStart(1).XTriggerDistance(150).YTriggerDistance(kHandEditedY);
    m_record = values;

    const SaveFailures failures = SaveSettings();

    EXPECT_TRUE(failures.configFile) << "a save that did not happen, told as done";
    EXPECT_EQ(failures.configFilePath, Ini());
    EXPECT_EQ(failures.errorCode, c.errorCode);
    EXPECT_EQ(failures.diskFull, c.diskFull);
    EXPECT_EQ(failures.unchecked, c.unchecked);
    // The box's words follow: a full disk, else a check that failed, else a guess at the cause.
    const std::string box = SaveFailureMessage(failures);
    EXPECT_EQ(box.find("磁盘已满") != std::string::npos, c.diskFull) << box;
    EXPECT_EQ(box.find("无法核对") != std::string::npos, c.unchecked && !c.diskFull) << box;
    EXPECT_EQ(box.find("您可以写入的文件夹") != std::string::npos, !c.unchecked && !c.diskFull) << box;
    EXPECT_TRUE(ReadFileBytes(Ini()) == before) << "the file was changed";
    EXPECT_FALSE(FileExists(Copy())) << "the copy stayed";
    EXPECT_TRUE(SameSettings(m_record, values)) << "the values stay in memory";
  }

  // Once the disk takes it, the same save is made, every line kept, by a
  // rename that is on the disk before it returns (a power cut right after
  // it must not find the old file).
  g_disk = FaultState();
  ASSERT_TRUE(WriteFileBytes(Ini(), before)) << Ini();
  const SaveFailures failures = SaveSettings();
  EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), HandEditedLinesAfterASave(1, 150));
  EXPECT_FALSE(FileExists(Copy()));
  EXPECT_EQ(g_disk.renameFlags, static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

TEST_F(WholeFileTest, RestoringTheDefaultsReplacesTheFileWholeOrNotAtAll) {
  const std::string before = HandEditedIni();
  ASSERT_TRUE(WriteFileBytes(Ini(), before)) << Ini();
  for (const DiskFault fault : {DiskFault::RenameRefused, DiskFault::CopyTakesNothing}) {
    g_disk = FaultState();
    g_disk.fault = fault;
    m_record = Record().AutoStart(1).XTriggerDistance(150).YTriggerDistance(150);
    const SaveFailures failures = LoadDefaultSettings();
    EXPECT_TRUE(failures.configFile);
    EXPECT_TRUE(ReadFileBytes(Ini()) == before) << "the file was changed";
    EXPECT_FALSE(FileExists(Copy()));
    EXPECT_TRUE(SameSettings(m_record, Record())) << "the defaults hold for the run";
  }
  g_disk = FaultState();
  const SaveFailures failures = LoadDefaultSettings();
  EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
  EXPECT_EQ(NonBlankLines(ReadFileBytes(Ini())), DefaultLinesWith(Record()));
  EXPECT_FALSE(FileExists(Copy()));
}

TEST_F(WholeFileTest, AFirstLoadThatCannotWriteTheFileWholeLeavesNoFileToBeReadLater) {
  for (const DiskFault fault : {DiskFault::CopyTakesNothing, DiskFault::CutReportedDone}) {
    g_disk = FaultState();
    g_disk.fault = fault;
    g_disk.cutOnWrite = 1;
    g_disk.cutAt = 100;
    m_record = Record::Every(7);
    const SaveFailures failures = LoadSettings();
    EXPECT_TRUE(failures.configFile);
    EXPECT_TRUE(failures.diskFull);
    EXPECT_EQ(failures.errorCode, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(SameSettings(m_record, Record()));
    EXPECT_FALSE(FileExists(Ini())) << "the next start would read a half-written file";
    EXPECT_FALSE(FileExists(Copy()));
    EXPECT_FALSE(ConfigFileExists()) << "the next start is a first run again";
  }
}

// What may stand where a save makes its copy.
enum class InTheWay {
  HalfMade,          // a copy a kill left, half written and hidden
  ReadOnly,          // one with a value of its own, read-only and hidden
  Directory,         // a directory of the copy's name, not the program's to remove
  HeldByAnotherOne,  // a file another program keeps open without sharing its removal
};

struct StaleCase {
  const char* what;
  InTheWay thing;
  bool iniBefore;  // else a first start
  bool atStart;    // else a save
};

TEST_F(WholeFileTest, WhatStandsInTheCopysPlaceKeepsNoSaveFromBeingMadeAndNothingOfItReachesTheFile) {
  // clang-format off
  const StaleCase cases[] = {
      {"a half-made copy, the next start", InTheWay::HalfMade, true, true},
      {"a half-made copy, the next save", InTheWay::HalfMade, true, false},
      {"a read-only copy, a first start", InTheWay::ReadOnly, false, true},
      {"a read-only copy, the next start", InTheWay::ReadOnly, true, true},
      {"a read-only copy, the next save", InTheWay::ReadOnly, true, false},
      {"a directory, a first start", InTheWay::Directory, false, true},
      {"a directory, the next save", InTheWay::Directory, true, false},
      {"a file held by another program, a first start", InTheWay::HeldByAnotherOne, false, true},
      {"a file held by another program, the next save", InTheWay::HeldByAnotherOne, true, false},
  };
  // clang-format on
  int n = 0;
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = UseCaseFolder(++n);
    const std::string copy = ini.substr(0, ini.size() - 1) + "~";
    const std::string otherCopy = ini.substr(0, ini.size() - 2) + "~1";
    if (c.iniBefore) {
      ASSERT_TRUE(WriteFileBytes(ini, IniText(0, 300, 200))) << ini;
    }
    const DWORD attributesBefore = c.iniBefore ? GetFileAttributesA(ini.c_str()) : FILE_ATTRIBUTE_ARCHIVE;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.thing == InTheWay::Directory) {
      ASSERT_TRUE(CreateDirectoryA(copy.c_str(), nullptr));
    } else {
      ASSERT_TRUE(WriteFileBytes(copy, c.thing == InTheWay::HalfMade ? "[Setting]\r\nAutoSta" : IniText(1, 777, 777)));
      const DWORD attributes =
          c.thing == InTheWay::HalfMade ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
      ASSERT_TRUE(SetFileAttributesA(copy.c_str(), attributes));
    }
    if (c.thing == InTheWay::HeldByAnotherOne) {
      held = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    const SettingsRecord values = Record().XTriggerDistance(300).YTriggerDistance(200);
    m_record = values;

    const SaveFailures failures = c.atStart ? LoadSettings() : SaveSettings();

    EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
    const SettingsRecord expected = c.iniBefore ? values : Record();
    EXPECT_TRUE(SameSettings(m_record, expected));
    const int32_t x = expected.XTriggerDistance;
    const std::string text = ReadFileBytes(ini);
    EXPECT_TRUE(HasLineIn(text, "XTriggerDistance=" + std::to_string(x))) << text;
    EXPECT_EQ(text.find("777"), std::string::npos) << "the stale copy reached the file";
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), attributesBefore) << "the file got attributes it did not have";
    EXPECT_FALSE(FileExists(otherCopy)) << "the save's copy stayed under its other name";
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.thing == InTheWay::Directory) {
      EXPECT_EQ(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
                static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    } else if (c.thing != InTheWay::HeldByAnotherOne) {
      EXPECT_FALSE(FileExists(copy)) << "the stale copy stayed";
    }
  }
}

struct AttributeCase {
  const char* what;
  DWORD attributes;
  bool restoreDefaults;  // else 确定's save
};

TEST_F(WholeFileTest, TheFileKeepsItsAttributesAndAReadOnlyFileIsNotReplaced) {
  // clang-format off
  const AttributeCase cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
      {"a system file", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, false},
      {"hidden and a system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
      {"none but archive", FILE_ATTRIBUTE_ARCHIVE, false},
      {"hidden and a system file, the defaults restored", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
      {"read-only, the defaults restored", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
      {"read-only and hidden, the defaults restored", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
  };
  // clang-format on
  int n = 0;
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = UseCaseFolder(++n);
    ASSERT_TRUE(WriteFileBytes(ini, IniText(0, 300, 200))) << ini;
    ASSERT_TRUE(SetFileAttributesA(ini.c_str(), c.attributes));
    const DWORD attributes = GetFileAttributesA(ini.c_str());
    const std::string before = ReadFileBytes(ini);
    m_record = Record().XTriggerDistance(310).YTriggerDistance(200);

    const SaveFailures failures = c.restoreDefaults ? LoadDefaultSettings() : SaveSettings();

    EXPECT_EQ(GetFileAttributesA(ini.c_str()), attributes) << "the file's attributes changed";
    EXPECT_FALSE(FileExists(ini.substr(0, ini.size() - 1) + "~"));
    if (c.attributes & FILE_ATTRIBUTE_READONLY) {
      // What the profile functions could not write is not replaced either.
      EXPECT_TRUE(failures.configFile);
      EXPECT_EQ(failures.errorCode, static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_EQ(ReadFileBytes(ini), before);
    } else {
      EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
      const std::string x = c.restoreDefaults ? std::to_string(test_support::DefaultXTrigger()) : "310";
      EXPECT_TRUE(HasLineIn(ReadFileBytes(ini), "XTriggerDistance=" + x));
    }
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// --- a program that holds a file for a moment -------------------------------------

// The step of a save that a stand-in for such a program refuses.
enum class HeldStep {
  OpeningTheFile,   // the file's open for reading
  MakingTheCopy,    // the copy's creation
  FlushingTheCopy,  // the copy's open to put it on the disk and read it back
  WritingAKey,      // the profile writer's rewrite of the copy
  Renaming,         // the copy's rename over the file
  RemovingAStaleCopy,
};

struct HolderState {
  HeldStep step = HeldStep::OpeningTheFile;
  int refusalsLeft = 0;
  DWORD error = ERROR_SHARING_VIOLATION;
  int refused = 0;
  int scannerKeptOut = 0;  // the save's opens of a file that a scanner could not read meanwhile
};
HolderState g_holder;

bool IsCopyPath(LPCSTR path) { return path && std::string(path).back() == '~'; }

bool Refuse(HeldStep step) {
  if (g_holder.step != step || g_holder.refusalsLeft == 0) return false;
  --g_holder.refusalsLeft;
  ++g_holder.refused;
  SetLastError(g_holder.error);
  return true;
}

HANDLE WINAPI CreateFileOfAHeldFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                    DWORD disposition, DWORD flags, HANDLE tmpl) {
  const bool copy = IsCopyPath(path);
  if ((!copy && disposition == OPEN_EXISTING && (access & GENERIC_READ) && Refuse(HeldStep::OpeningTheFile)) ||
      (copy && disposition == CREATE_NEW && Refuse(HeldStep::MakingTheCopy)) ||
      (copy && disposition == OPEN_EXISTING && Refuse(HeldStep::FlushingTheCopy))) {
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = platform::RealApi().CreateFileA(path, access, share, security, disposition, flags, tmpl);
  // Whatever the save writes, a scanner may read while it does.
  if (file != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) && !(flags & FILE_FLAG_DELETE_ON_CLOSE)) {
    HANDLE scanner = platform::RealApi().CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (scanner == INVALID_HANDLE_VALUE) ++g_holder.scannerKeptOut;
    if (scanner != INVALID_HANDLE_VALUE) CloseHandle(scanner);
  }
  return file;
}

BOOL WINAPI WriteProfileOfAHeldFile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (Refuse(HeldStep::WritingAKey)) return FALSE;
  return platform::RealApi().WritePrivateProfileStringA(section, key, value, file);
}

BOOL WINAPI MoveAHeldFile(LPCSTR from, LPCSTR to, DWORD flags) {
  if (Refuse(HeldStep::Renaming)) return FALSE;
  return platform::RealApi().MoveFileExA(from, to, flags);
}

BOOL WINAPI DeleteAHeldFile(LPCSTR path) {
  if (IsCopyPath(path) && Refuse(HeldStep::RemovingAStaleCopy)) return FALSE;
  return platform::RealApi().DeleteFileA(path);
}

struct HolderCase {
  const char* what;
  HeldStep step;
  int refusals;
  DWORD error;
  bool saved;
  bool directoryAsCopy = false;  // a directory stands in the copy's place, and is no holder
};

TEST_F(SettingsFileTest, EveryStepIsTriedAgainWhileAHolderRefusesItForAboutASecond) {
  platform::Api().CreateFileA = CreateFileOfAHeldFile;
  platform::Api().WritePrivateProfileStringA = WriteProfileOfAHeldFile;
  platform::Api().MoveFileExA = MoveAHeldFile;
  platform::Api().DeleteFileA = DeleteAHeldFile;
  constexpr int kAll = kHolderPauses;
  constexpr DWORD kShared = ERROR_SHARING_VIOLATION;
  // clang-format off
  const HolderCase cases[] = {
      {"the file's open", HeldStep::OpeningTheFile, kAll, kShared, true},
      {"the file's open, a moment too long", HeldStep::OpeningTheFile, kAll + 1, kShared, false},
      {"the copy's creation", HeldStep::MakingTheCopy, kAll, kShared, true},
      {"the copy's creation, a moment too long", HeldStep::MakingTheCopy, kAll + 1, kShared, false},
      // A folder that takes no new file gives the same answer, and goes on giving it.
      {"the copy's creation in a folder that takes no new file", HeldStep::MakingTheCopy, 1000, ERROR_ACCESS_DENIED,
       false},
      {"the copy's flush", HeldStep::FlushingTheCopy, kAll, kShared, true},
      {"the copy's flush, a moment too long", HeldStep::FlushingTheCopy, kAll + 1, kShared, false},
      {"a key's write", HeldStep::WritingAKey, kAll, kShared, true},
      {"a key's write, a moment too long", HeldStep::WritingAKey, kAll + 1, kShared, false},
      // Wine's answer for a rename onto a file held open, Windows' where the holder does not share its removal.
      {"the rename", HeldStep::Renaming, kAll, ERROR_ACCESS_DENIED, true},
      {"the rename, a moment too long", HeldStep::Renaming, kAll + 1, ERROR_ACCESS_DENIED, false},
      {"the rename, held longer than any holder", HeldStep::Renaming, 1000, kShared, false},
      {"the rename, a directory in the copy's place", HeldStep::Renaming, kAll, ERROR_ACCESS_DENIED, true, true},
  };
  // clang-format on
  int n = 0;
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = UseCaseFolder(++n);
    const std::string before = IniText(0, 300, 200);
    ASSERT_TRUE(WriteFileBytes(ini, before)) << ini;
    if (c.directoryAsCopy) {
      ASSERT_TRUE(CreateDirectoryA((ini.substr(0, ini.size() - 1) + "~").c_str(), nullptr));
    }
    g_holder = {c.step, c.refusals, c.error, 0};
    m_record = Record().XTriggerDistance(310).YTriggerDistance(200);

    const SaveFailures failures = SaveSettings();

    EXPECT_EQ(g_holder.refused, std::min(c.refusals, kAll + 1)) << "the step was tried that many times more";
    EXPECT_EQ(g_holder.scannerKeptOut, 0) << "a file the save wrote could not be read by a scanner meanwhile";
    EXPECT_EQ(failures.configFile, !c.saved) << SaveFailureMessage(failures);
    if (c.saved) {
      EXPECT_TRUE(HasLineIn(ReadFileBytes(ini), "XTriggerDistance=310"));
    } else {
      EXPECT_EQ(failures.errorCode, c.error);
      EXPECT_EQ(ReadFileBytes(ini), before) << "the file was changed";
    }
    const std::vector<std::string> left = c.directoryAsCopy
                                              ? std::vector<std::string>{"Quillfinch.ini", "Quillfinch.in~"}
                                              : std::vector<std::string>{"Quillfinch.ini"};
    EXPECT_EQ(FolderEntriesOf(ini), left) << "a copy stayed";
  }
  g_holder = HolderState();
}

TEST_F(SettingsFileTest, AStaleCopyHeldMoreThanAMomentMakesTheSaveTakeAnotherName) {
  platform::Api().DeleteFileA = DeleteAHeldFile;
  for (const int refusals : {kHolderPauses, kHolderPauses + 1}) {
    SCOPED_TRACE(refusals);
    const std::string ini = UseCaseFolder(refusals);
    const std::string copy = ini.substr(0, ini.size() - 1) + "~";
    ASSERT_TRUE(WriteFileBytes(ini, IniText(0, 300, 200))) << ini;
    ASSERT_TRUE(WriteFileBytes(copy, IniText(1, 777, 777))) << copy;
    g_holder = {HeldStep::RemovingAStaleCopy, refusals, ERROR_SHARING_VIOLATION, 0};
    m_record = Record().XTriggerDistance(310).YTriggerDistance(200);

    const SaveFailures failures = SaveSettings();

    EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
    const std::string text = ReadFileBytes(ini);
    EXPECT_TRUE(HasLineIn(text, "XTriggerDistance=310")) << text;
    EXPECT_EQ(text.find("777"), std::string::npos) << "the stale copy reached the file";
    // Removed once the holder let go in time; else it stays for the next start.
    const std::vector<std::string> left = refusals == kHolderPauses
                                              ? std::vector<std::string>{"Quillfinch.ini"}
                                              : std::vector<std::string>{"Quillfinch.ini", "Quillfinch.in~"};
    EXPECT_EQ(FolderEntriesOf(ini), left);
    if (refusals == kHolderPauses) continue;
    // The next start removes it, and a copy a kill left under another name.
    g_holder = HolderState();
    ASSERT_TRUE(WriteFileBytes(ini.substr(0, ini.size() - 2) + "~1", "[Setting]\r\nAuto"));
    EXPECT_FALSE(LoadSettings().Any());
    EXPECT_EQ(FolderEntriesOf(ini), std::vector<std::string>{"Quillfinch.ini"});
  }
  g_holder = HolderState();
}

// --- a file with other names (hard links) -----------------------------------------

// The n-th call of WriteFile from now on finds the disk full.
int g_writesUntilFull = 0;

BOOL WINAPI WriteFileUntilTheDiskIsFull(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                        LPOVERLAPPED overlapped) {
  if (g_writesUntilFull > 0 && --g_writesUntilFull == 0) {
    // Part of it taken, as a disk that runs out in the middle does.
    platform::RealApi().WriteFile(file, data, size / 2, written, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return platform::RealApi().WriteFile(file, data, size, written, overlapped);
}

TEST_F(SettingsFileTest, AFileWithAnotherNameIsWrittenInPlaceAndKeepsIt) {
  const std::string other = m_folder + "\\synced.ini";
  const std::string before = IniText(0, 300, 200);
  ASSERT_TRUE(WriteFileBytes(Ini(), before)) << Ini();
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), Ini().c_str(), nullptr)) << GetLastError();
  ASSERT_EQ(test_support::HardLinksOf(Ini()), 2u);
  platform::Api().WriteFile = WriteFileUntilTheDiskIsFull;
  platform::Api().CreateFileA = CreateFileOfAHeldFile;
  g_holder = HolderState();

  // The copy has room, the file does not: what it held goes back over it.
  // (AutoStart differs in the half of the file that the disk takes.)
  g_writesUntilFull = 2;
  m_record = Record().AutoStart(1).XTriggerDistance(310).YTriggerDistance(200);
  SaveFailures failures = SaveSettings();
  EXPECT_TRUE(failures.configFile);
  EXPECT_TRUE(failures.diskFull);
  EXPECT_EQ(failures.errorCode, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadFileBytes(Ini()), before);
  EXPECT_EQ(ReadFileBytes(other), before);

  for (const bool restoreDefaults : {false, true}) {
    SCOPED_TRACE(restoreDefaults ? "the defaults restored" : "a save");
    g_writesUntilFull = 0;
    m_record = Record().XTriggerDistance(330).YTriggerDistance(200);
    failures = restoreDefaults ? LoadDefaultSettings() : SaveSettings();
    EXPECT_FALSE(failures.Any()) << SaveFailureMessage(failures);
    const int32_t saved = restoreDefaults ? test_support::DefaultXTrigger() : 330;
    const std::string x = "XTriggerDistance=" + std::to_string(saved);
    EXPECT_TRUE(HasLineIn(ReadFileBytes(Ini()), x));
    EXPECT_TRUE(HasLineIn(ReadFileBytes(other), x)) << "the other name kept the old file";
    EXPECT_EQ(test_support::HardLinksOf(Ini()), 2u) << "the file lost its other name";
    EXPECT_EQ(FolderEntriesOf(Ini()), (std::vector<std::string>{"Quillfinch.ini", "synced.ini"})) << "a copy stayed";
  }
  EXPECT_EQ(g_holder.scannerKeptOut, 0) << "the file written in place could not be read by a scanner meanwhile";
}

// --- an exe path the code page cannot spell, or one too long -------------------

using test_support::DeleteRunValue;
using test_support::NamesTheSameFile;
using test_support::Narrowed;
using test_support::Widened;

// An empty file at the end of a chain of folders made on the way.
std::wstring MakeExeIn(const std::wstring& base, const std::vector<std::wstring>& folders) {
  // CreateDirectoryW makes only the last folder of a path, hence one call per level. Results are
  // not checked here and the path is returned in any case, so a caller that depends on the file
  // has to check for it.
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

// The + 1 keeps the backslash. With no backslash in the path, npos + 1 wraps to 0 and the bare
// name is returned.
std::wstring BesideExe(const std::wstring& exe, const wchar_t* name) {
  return exe.substr(0, exe.rfind(L'\\') + 1) + name;
}

const std::wstring kHangulFolder = L"\xD55C\xAE00 folder";  // 한글 folder

// As Windows documents it (this Wine takes long paths either way): the
// wide call takes a path of MAX_PATH characters or more only behind "\\?\".
DWORD WINAPI ShortPathWithTheDocumentedLimit(LPCWSTR path, LPWSTR buffer, DWORD size) {
  // 259 characters still pass and 260 are refused, as MAX_PATH includes the terminator. Failure is
  // reported the way the real call does it, with 0 and an error code.
  if (lstrlenW(path) >= MAX_PATH && std::wstring(path).compare(0, 4, L"\\\\?\\") != 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  return platform::RealApi().GetShortPathNameW(path, buffer, size);
}

// As a code page with a best-fit table converts (Wine 8 has none for 936):
// a character it lacks becomes a look-alike, and nothing says so, unless
// the caller asks for no best fit.
int WINAPI ConversionThatBestFits(UINT codePage, DWORD flags, LPCWCH wide, int units, LPSTR text, int bytes,
                                  LPCCH defaultChar, LPBOOL usedDefault) {
  if (flags & WC_NO_BEST_FIT_CHARS) {
    return platform::RealApi().WideCharToMultiByte(codePage, flags, wide, units, text, bytes, defaultChar, usedDefault);
  }
  const int converted =
      platform::RealApi().WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, text, bytes, "a", nullptr);
  if (usedDefault) *usedDefault = FALSE;
  return converted;
}

struct UnspellableCase {
  const char* what;
  std::vector<std::wstring> folders;
  bool documentedLimit;  // the short path asked of the call as Windows takes it
  bool bestFit;          // the code page maps what it lacks to look-alikes
};

TEST_F(SettingsFileTest, AnExeTheAnsiPathCannotNameIsWorkedOnByItsShortPath) {
  const std::vector<std::wstring> longFolders = {std::wstring(130, L'a'), std::wstring(130, L'b')};
  // A folder that makes the exe's path exactly MAX_PATH characters long.
  const std::wstring caseFolder = Widened(m_folder) + L"\\case4";
  const std::size_t rest = MAX_PATH - caseFolder.size() - std::wstring(L"\\\\Quillfinch.exe").size();
  const UnspellableCase cases[] = {
      {"a folder named in Hangul", {kHangulFolder}, false, false},
      {"a path of more than 260 characters", longFolders, false, false},
      {"a path of more than 260 characters, asked as Windows takes it", longFolders, true, false},
      {"a path of exactly 260 characters, asked as Windows takes it", {std::wstring(rest, L'c')}, true, false},
      {"a folder named in Hangul, on a code page that best-fits", {kHangulFolder}, false, true},
  };
  const platform::WinApi asFixed = platform::Api();
  int n = 0;
  for (const UnspellableCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Api() = asFixed;
    if (c.documentedLimit) platform::Api().GetShortPathNameW = ShortPathWithTheDocumentedLimit;
    if (c.bestFit) platform::Api().WideCharToMultiByte = ConversionThatBestFits;
    const std::wstring exe = MakeExeIn(Widened(m_folder) + L"\\case" + std::to_wstring(++n), c.folders);
    ASSERT_TRUE(WidePathExists(exe));
    if (c.documentedLimit && c.folders.size() == 1) {
      ASSERT_EQ(exe.size(), static_cast<std::size_t>(MAX_PATH));
    }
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

    m_record = Record::Every(7);
    const SaveFailures loaded = LoadSettings();
    EXPECT_FALSE(loaded.Any()) << SaveFailureMessage(loaded);
    EXPECT_TRUE(WidePathExists(BesideExe(exe, L"Quillfinch.ini"))) << "no INI beside the exe";
    EXPECT_EQ(NonBlankLines(ReadFileBytes(ConfigFilePath())), DefaultLinesWith(Record()));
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
  // With too small a buffer the real call returns the size needed, terminator included, and on
  // success the length without it. Keeping to this lets a caller ask for the size first.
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

  m_record = Record::Every(7);
  const SaveFailures loaded = LoadSettings();
  EXPECT_TRUE(loaded.configFile);
  EXPECT_TRUE(loaded.exeUnnamed);
  EXPECT_EQ(loaded.autoStart, AutoStartSync::Agrees) << "AutoStart 0 needs no path";
  EXPECT_TRUE(SameSettings(m_record, Record())) << "the defaults hold for the run";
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
