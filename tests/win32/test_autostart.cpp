// The Run registration against the real registry of the test prefix; a
// refused write, which this machine cannot produce, through the seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "settings/autostart_win.h"
#include "settings/settings_file_win.h"
#include "tests/common/auto_start_sync_print.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::DeleteRunValue;
using test_support::kRunKey;
using test_support::kRunValueName;
using test_support::ReadFileBytes;
using test_support::ReadRunValue;
using test_support::RunValue;
using test_support::SetRunValue;
using test_support::WriteFileBytes;

// Drives SyncAutoStart, and LoadSettings in one test, from prepared states of the Run key, then
// reads the registry back to compare the presence, type and exact bytes of the value. Tests that
// need a refusal, a false size or a record of handles replace entries in the table
// platform::Api(), while the two subkey helpers here call Windows directly and so still work while
// a refusal is in force. The registry is shared by all rows of a table, so the loops set up the
// state a row needs before the call under test.
constexpr const char* kOtherValue = "QuillfinchTestNeighbour";
// A key beneath Run with the same name as the value. The registry keeps keys and values apart, so
// both can exist at once.
const std::string kRunSubkey = std::string(kRunKey) + "\\" + kRunValueName;

// A failed open of whatever kind counts as absent. The call does not go through platform::Api(),
// so the answer holds even while the replaced RegOpenKeyExA refuses.
bool SubkeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// RegCreateKeyA also opens a key that already exists, so a leftover one is no failure. ASSERT_EQ
// leaves only this function, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void CreateSubkey(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path.c_str(), &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

class AutoStartTest : public settings_test::ProgramFolderTest {
 protected:
  // Runs even after a failed ASSERT has cut a test short, so a neighbour value or subkey never
  // reaches the next test. Results are ignored because in many tests neither exists.
  void TearDown() override {
    DeleteRunValue(kOtherValue);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRunSubkey.c_str());
    settings_test::ProgramFolderTest::TearDown();
  }
  // The bytes as the registry stores them: the terminating zero is part of a REG_SZ, and the tests
  // compare whole data, not C strings.
  std::string Registered() const { return Quoted() + '\0'; }
};

// The four bytes in memory order, so Dword(1) is 01 00 00 00 on Windows.
std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); }

struct OnCase {
  const char* what;
  DWORD type;        // of the value found; 0: no value
  std::string data;  // as stored
  bool kept;         // left exactly as it was, else replaced by REG_SZ
};

TEST_F(AutoStartTest, OnWritesTheQuotedPathOnlyWhenTheTextDiffers) {
  // The folder through an environment variable, for the REG_EXPAND_SZ rows.
  SetEnvironmentVariableA("QF_AUTOSTART_TEST", m_folder.c_str());
  const std::string exe = Exe();
  std::string lowerDrive = Quoted();
  // Index 0 is the opening quote, so index 1 is the drive letter: "C:\... becomes "c:\... and must
  // count as different text. The cast to unsigned char is needed because tolower is undefined for
  // negative values.
  lowerDrive[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerDrive[1])));
  // If the letter were lower case already, the row would equal the registered text and its
  // expectation of a rewrite would be wrong.
  ASSERT_NE(lowerDrive, Quoted()) << "the test folder starts with a drive letter";
  // Zeros are added as characters or as std::string(1, '\0') because a literal "\0" converts to an
  // empty string. The REG_MULTI_SZ row gets a second zero, which ends its list.
  const OnCase cases[] = {
      {"no value", 0, "", false},
      {"equal", REG_SZ, Registered(), true},
      // The text ends at its first zero: what follows is no difference, and
      // a rewrite would show by dropping it.
      {"equal up to the first zero", REG_SZ, Registered() + "tail", true},
      {"equal without a terminator", REG_SZ, Quoted(), true},
      {"lower-case drive letter", REG_SZ, lowerDrive + '\0', false},
      {"bare path without quotes", REG_SZ, exe + '\0', false},
      {"quoted path with an argument", REG_SZ, Quoted() + " /x" + '\0', false},
      {"empty", REG_SZ, std::string(1, '\0'), false},
      {"REG_EXPAND_SZ expanding to the path", REG_EXPAND_SZ,
       "\"%QF_AUTOSTART_TEST%\\Quillfinch.exe\"" + std::string(1, '\0'), true},
      {"REG_EXPAND_SZ expanding elsewhere", REG_EXPAND_SZ, "\"%QF_AUTOSTART_TEST%\\Other.exe\"" + std::string(1, '\0'),
       false},
      {"REG_DWORD", REG_DWORD, Dword(1), false},
      {"REG_BINARY of the very bytes", REG_BINARY, Registered(), false},
      {"REG_MULTI_SZ of the very text", REG_MULTI_SZ, Registered() + '\0', false},
  };
  for (const auto& c : cases) {
    DeleteRunValue();
    if (c.type != 0) {
      ASSERT_TRUE(SetRunValue(c.type, c.data));
    }
    // As stored: the registry may have added a terminator to a string.
    const RunValue before = ReadRunValue();

    SyncAutoStart(true);

    const RunValue after = ReadRunValue();
    EXPECT_TRUE(after.present) << c.what;
    // Type and data mean nothing without a value; the remaining rows still run.
    if (!after.present) continue;
    if (c.kept) {
      EXPECT_EQ(after.type, c.type) << c.what;
      EXPECT_EQ(after.data, before.data) << c.what;
    } else {
      EXPECT_EQ(after.type, static_cast<DWORD>(REG_SZ)) << c.what;
      EXPECT_EQ(after.data, Registered()) << c.what;
    }
  }
  // The variable belongs to the whole process and would outlast this test; a null value deletes
  // it.
  SetEnvironmentVariableA("QF_AUTOSTART_TEST", nullptr);
}

TEST_F(AutoStartTest, OnCreatesAMissingRunKey) {
  HKEY run = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
  DWORD subkeys = 0;
  DWORD values = 0;
  RegQueryInfoKeyA(run, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(run);
  // RegDeleteKeyA refuses a key with subkeys but deletes one together with its values, so the
  // count of values is what protects entries of other programs.
  if (subkeys != 0 || values != 0) GTEST_SKIP() << "the Run key holds entries of others; it is not removed for a test";
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRunKey), ERROR_SUCCESS);

  SyncAutoStart(true);

  const RunValue after = ReadRunValue();
  EXPECT_TRUE(after.present);
  EXPECT_EQ(after.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(after.data, Registered());
}

struct OffCase {
  const char* what;
  bool value;   // our value before
  bool subkey;  // a key of our name under Run before
  bool valueAfter;
  bool subkeyAfter;
};

TEST_F(AutoStartTest, OffRemovesOnlyOurRegistration) {
  // One call removes one thing at most: with both present, the value goes and the key is still
  // there afterwards.
  const OffCase cases[] = {
      {"nothing present", false, false, false, false},
      {"our value", true, false, false, false},
      {"a key of our name", false, true, false, false},
      {"both: the value goes first, the key stays", true, true, false, true},
  };
  for (const auto& c : cases) {
    // Written anew for each row, so damage done in one row is not reported again in the next.
    ASSERT_TRUE(SetRunValue(REG_SZ, "\"C:\\neighbour.exe\"", kOtherValue));
    // Read back because the text was passed without a terminating zero, and the registry may have
    // added one.
    const RunValue neighbourBefore = ReadRunValue(kOtherValue);
    // A row without our value does not delete it first. The third row starts clean because the
    // second expects it removed, so the order of rows matters.
    if (c.value) {
      ASSERT_TRUE(SetRunValue(REG_SZ, Registered()));
    }
    if (c.subkey) {
      ASSERT_NO_FATAL_FAILURE(CreateSubkey(kRunSubkey));
    }

    SyncAutoStart(false);

    EXPECT_EQ(ReadRunValue().present, c.valueAfter) << c.what;
    EXPECT_EQ(SubkeyExists(kRunSubkey), c.subkeyAfter) << c.what;
    const RunValue neighbour = ReadRunValue(kOtherValue);
    EXPECT_TRUE(neighbour.present) << c.what;
    EXPECT_EQ(neighbour.data, neighbourBefore.data) << c.what;
    // A row that leaves the key, as the fourth does, would otherwise pass it on to a row added
    // after it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRunSubkey.c_str());
  }
}

// Registry keys the code under test opened or created, through the real functions.
std::vector<HKEY>& OpenedKeys() {
  // Holds bare handle values and owns none of them: clearing the list closes nothing.
  static std::vector<HKEY> keys;
  return keys;
}

// Records only successful opens, since a failed one yields no handle to check.
LONG WINAPI RecordingOpen(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  const LONG rc = platform::RealApi().RegOpenKeyExA(root, path, options, access, result);
  if (rc == ERROR_SUCCESS) OpenedKeys().push_back(*result);
  return rc;
}

// Creating also opens a key that exists, so handles from this path must be recorded as well.
LONG WINAPI RecordingCreate(HKEY root, LPCSTR path, PHKEY result) {
  const LONG rc = platform::RealApi().RegCreateKeyA(root, path, result);
  if (rc == ERROR_SUCCESS) OpenedKeys().push_back(*result);
  return rc;
}

using settings_test::OpenWithoutWriteAccess;
using settings_test::RefuseCreate;
using settings_test::RefuseDeleteKey;
using settings_test::RefuseDeleteValue;
using settings_test::RefuseSetValue;

TEST_F(AutoStartTest, EveryKeyItOpensIsClosedAgain) {
  platform::Api().RegOpenKeyExA = RecordingOpen;
  platform::Api().RegCreateKeyA = RecordingCreate;
  struct Step {
    const char* what;
    DWORD type;
    std::string data;
    bool on;
  };
  // std::string("x", 2) takes the letter and the literal's own zero, giving a properly terminated
  // text that differs from the path.
  const Step steps[] = {
      {"on, no value", 0, "", true},
      {"on, equal", REG_SZ, Registered(), true},
      {"on, different", REG_SZ, std::string("x", 2), true},
      {"on, REG_DWORD", REG_DWORD, Dword(7), true},
      {"off, value present", REG_SZ, Registered(), false},
      {"off, nothing present", 0, "", false},
  };
  for (const auto& s : steps) {
    DeleteRunValue();
    if (s.type != 0) {
      ASSERT_TRUE(SetRunValue(s.type, s.data));
    }
    // Cleared after the set-up, so only handles from the sync itself are judged.
    OpenedKeys().clear();

    SyncAutoStart(s.on);

    // Without this, a sync that bypassed the recorders would leave an empty list and the loop
    // below would pass without checking anything.
    EXPECT_FALSE(OpenedKeys().empty()) << s.what;
    // A closed handle answers ERROR_INVALID_HANDLE. No key may be opened between the sync and this
    // loop: Windows can reuse a handle's number, and a closed key would then look open.
    for (HKEY key : OpenedKeys()) {
      EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
                ERROR_INVALID_HANDLE)
          << s.what << ": a key is still open";
    }
  }
}

TEST_F(AutoStartTest, RefusedWritesChangeNothingAndLoadingGoesOn) {
  // Either no write access to the Run key at all, or a key that opens but
  // refuses the value.
  const std::string stale = std::string("\"C:\\old\\Quillfinch.exe\"") + '\0';
  for (int refusal = 0; refusal < 2; ++refusal) {
    // Lives for one round: the second needs a key that opens, which the first round's replacements
    // would prevent.
    platform::ScopedApiOverride restore;
    if (refusal == 0) {
      platform::Api().RegOpenKeyExA = OpenWithoutWriteAccess;
      platform::Api().RegCreateKeyA = RefuseCreate;
    } else {
      platform::Api().RegSetValueExA = RefuseSetValue;
      platform::Api().RegDeleteValueA = RefuseDeleteValue;
    }
    // Refused in both rounds, since switching off may also try to delete a key of our name.
    platform::Api().RegDeleteKeyA = RefuseDeleteKey;

    DeleteRunValue();
    SyncAutoStart(true);
    EXPECT_FALSE(ReadRunValue().present) << refusal;

    // The text must differ from the registration; with an equal one there would be nothing to
    // write and the refusal would go untested.
    ASSERT_TRUE(SetRunValue(REG_SZ, stale));
    SyncAutoStart(true);
    EXPECT_EQ(ReadRunValue().data, stale) << refusal;

    ASSERT_NO_FATAL_FAILURE(CreateSubkey(kRunSubkey));
    SyncAutoStart(false);
    EXPECT_EQ(ReadRunValue().data, stale) << refusal;
    EXPECT_TRUE(SubkeyExists(kRunSubkey)) << refusal;
    // A direct call, so it gets past the refusal installed above.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRunSubkey.c_str());

    // AutoStart stays 1 in memory and in the file.
    const std::string ini = UseCaseFolder(refusal);
    // The two distances come after AutoStart; reading 50 and 60 shows that loading did not stop at
    // the refused registration.
    const std::string text = "[Setting]\r\nAutoStart=1\r\nXTriggerDistance=50\r\nYTriggerDistance=60\r\n";
    ASSERT_TRUE(WriteFileBytes(ini, text)) << ini;
    LoadSettings();
    EXPECT_EQ(m_record.AutoStart, 1) << refusal;
    EXPECT_EQ(m_record.XTriggerDistance, 50) << refusal;
    EXPECT_EQ(m_record.YTriggerDistance, 60) << refusal;
    EXPECT_EQ(ReadFileBytes(ini), text) << refusal;
    EXPECT_EQ(ReadRunValue().data, stale) << refusal;
  }
}

// A value whose size query reports this many bytes; the data query is the
// real one. A registry value can report any size up to 4 GiB - 1.
DWORD g_reportedSize = 0;
// A null data pointer marks the size query. The real call runs first, so type and result stay
// genuine and only the size is replaced.
LONG WINAPI ReportSize(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  const LONG result = platform::RealApi().RegQueryValueExA(key, name, reserved, type, data, size);
  if (!data && size && result == ERROR_SUCCESS) *size = g_reportedSize;
  return result;
}

int g_valueWrites = 0;
// Counts and then forwards, so the write really happens and the stored value can still be checked.
LONG WINAPI CountSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  ++g_valueWrites;
  return platform::RealApi().RegSetValueExA(key, name, reserved, type, data, size);
}

TEST_F(AutoStartTest, AValueReportingAHugeSizeReadsAsEmptyAndIsRewritten) {
  platform::Api().RegQueryValueExA = ReportSize;
  platform::Api().RegSetValueExA = CountSetValue;
  // The limit lies between the last two rows: at 65536 the text is read and found equal, so
  // nothing is written; at 65537 it counts as empty, differs from the registration and is written
  // once.
  const struct {
    DWORD size;
    int writes;  // 0: the text was read and found equal
  } cases[] = {
      {0xFFFFFFFFu, 1},  // + 1 for a terminator would wrap round to 0
      {0xFFFFFFFEu, 1},
      {65537, 1},  // more than any registration of ours can hold
      {65536, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(SetRunValue(REG_SZ, Registered()));
    g_reportedSize = c.size;
    // Reset after the set-up, so that only writes made by the sync can count.
    g_valueWrites = 0;
    SyncAutoStart(true);
    EXPECT_EQ(g_valueWrites, c.writes);
    const RunValue value = ReadRunValue();
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, Registered());
  }
}

// Refusals by kind; each row turns on the ones it names.
struct Refusals {
  bool open = false;    // no write access to the Run key, and no key can be created
  bool set = false;     // the key opens, the value is refused
  bool remove = false;  // the value and a key of our name cannot be deleted
};

// Only adds refusals and never lifts one, so the caller must restore the table before each row.
void Refuse(const Refusals& r) {
  if (r.open) {
    platform::Api().RegOpenKeyExA = OpenWithoutWriteAccess;
    platform::Api().RegCreateKeyA = RefuseCreate;
  }
  if (r.set) platform::Api().RegSetValueExA = RefuseSetValue;
  if (r.remove) {
    platform::Api().RegDeleteValueA = RefuseDeleteValue;
    platform::Api().RegDeleteKeyA = RefuseDeleteKey;
  }
}

struct ResultCase {
  const char* what;
  bool on;
  bool valueBefore;  // our value, as the registration text, is there before
  Refusals refusals;
  AutoStartSync result;
  bool valueAfter;
};

TEST_F(AutoStartTest, TellsWhetherTheRegistryAgreesAfterwards) {
  // Refusals are given in the order open, set, remove. The second row refuses the value and still
  // expects Agrees, which holds only if an equal value is not written again.
  const ResultCase cases[] = {
      {"on, written", true, false, {}, AutoStartSync::Agrees, true},
      {"on, already there, nothing to write", true, true, {false, true, false}, AutoStartSync::Agrees, true},
      {"on, the key refuses write access", true, false, {true, false, false}, AutoStartSync::NotWritten, false},
      {"on, the value refused", true, false, {false, true, false}, AutoStartSync::NotWritten, false},
      {"off, removed", false, true, {}, AutoStartSync::Agrees, false},
      // Nothing to remove is no failure, refused or not.
      {"off, there was none", false, false, {true, false, true}, AutoStartSync::Agrees, false},
      {"off, the deletes refused", false, true, {false, false, true}, AutoStartSync::NotRemoved, true},
      {"off, the key refuses write access", false, true, {true, false, true}, AutoStartSync::NotRemoved, true},
  };
  // The fixture's table, with its module path.
  const platform::WinApi unrefused = platform::Api();
  for (const ResultCase& c : cases) {
    // Restores the saved copy rather than the real functions, since the registration depends on
    // the module path in the fixture's table.
    platform::Api() = unrefused;
    DeleteRunValue();
    if (c.valueBefore) {
      ASSERT_TRUE(SetRunValue(REG_SZ, Registered()));
    }
    Refuse(c.refusals);

    EXPECT_EQ(SyncAutoStart(c.on), c.result) << c.what;

    const RunValue after = ReadRunValue();
    EXPECT_EQ(after.present, c.valueAfter) << c.what;
    if (after.present) {
      EXPECT_EQ(after.data, Registered()) << c.what;
    }
  }
}

TEST_F(AutoStartTest, WhileStartUpHoldsItTheRegistryIsLeftAsItIs) {
  const std::string other = std::string("\"C:\\first\\Quillfinch.exe\"") + '\0';
  ASSERT_TRUE(SetRunValue(REG_SZ, other));
  HoldAutoStartSync();
  // Results are kept and checked only after the release: an ASSERT that failed in between would
  // leave the test with the hold still on, and later tests would get Held.
  const AutoStartSync on = SyncAutoStart(true);
  const std::string afterOn = ReadRunValue().data;
  const AutoStartSync off = SyncAutoStart(false);
  const RunValue afterOff = ReadRunValue();
  ReleaseAutoStartSync();
  EXPECT_EQ(on, AutoStartSync::Held);
  EXPECT_EQ(off, AutoStartSync::Held);
  EXPECT_EQ(afterOn, other);
  EXPECT_TRUE(afterOff.present);
  EXPECT_EQ(afterOff.data, other);

  // Released, it syncs again.
  EXPECT_EQ(SyncAutoStart(true), AutoStartSync::Agrees);
  // The other path was still stored until the release, so this text can only come from the sync
  // just made.
  EXPECT_EQ(ReadRunValue().data, Registered());
}

}  // namespace
