// Shared by the settings and autostart tests: a fresh folder per test that
// the program takes for its own (GetModuleFileNameA and GetModuleFileNameW
// answer with a path in it), a local settings record, and the Run key as a
// user without administrator rights meets it. The profile API, the files and
// the registry are the real ones; the file, INI and Run-key helpers are those
// both test layers share (tests/common/).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win_api.h"
#include "settings/settings.h"
#include "tests/common/files.h"
#include "tests/common/ini_text.h"
#include "tests/common/run_key.h"
#include "tests/common/wide_paths.h"
#include "tests/win32/main_window_stand_in.h"
#include "tests/win32/settings_record.h"

namespace settings_test {

// The path GetModuleFileNameA reports while a test runs.
inline std::string& FakeModulePath() {
  static std::string path;
  return path;
}

// The path GetModuleFileNameW reports; empty: FakeModulePath in UTF-16, so
// that the two calls agree as they do on Windows.
inline std::wstring& FakeWideModulePath() {
  static std::wstring path;
  return path;
}

using test_support::Narrowed;
using test_support::Widened;

// Behaves like the real call on an older system: a path longer than the
// buffer fills it completely and comes back without a terminator.
inline DWORD WINAPI FakeGetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  const std::string& path = FakeModulePath();
  if (path.size() >= size) {
    CopyMemory(buffer, path.data(), size);
    return size;
  }
  CopyMemory(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

inline DWORD WINAPI FakeGetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  const std::wstring path = FakeWideModulePath().empty() ? Widened(FakeModulePath()) : FakeWideModulePath();
  if (path.size() >= size) {
    CopyMemory(buffer, path.data(), size * sizeof(wchar_t));
    return size;
  }
  CopyMemory(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(path.size());
}

inline DWORD WINAPI FailingGetModuleFileNameA(HMODULE, LPSTR, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

// The Run key as a user without administrator rights meets it (as root here
// it refuses nothing): no write access, no key created, no value set or
// deleted. Reading works.
inline LONG WINAPI OpenWithoutWriteAccess(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  if (access & KEY_SET_VALUE) return ERROR_ACCESS_DENIED;
  return platform::RealApi().RegOpenKeyExA(root, path, options, access, result);
}
inline LONG WINAPI RefuseCreate(HKEY, LPCSTR, PHKEY) { return ERROR_ACCESS_DENIED; }
inline LONG WINAPI RefuseDeleteKey(HKEY, LPCSTR) { return ERROR_ACCESS_DENIED; }
inline LONG WINAPI RefuseSetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
inline LONG WINAPI RefuseDeleteValue(HKEY, LPCSTR) { return ERROR_ACCESS_DENIED; }

inline void RefuseRegistryWrites() {
  platform::Api().RegOpenKeyExA = OpenWithoutWriteAccess;
  platform::Api().RegCreateKeyA = RefuseCreate;
  platform::Api().RegSetValueExA = RefuseSetValue;
  platform::Api().RegDeleteValueA = RefuseDeleteValue;
  platform::Api().RegDeleteKeyA = RefuseDeleteKey;
}

// A fresh folder per test, taken for the executable's own; a local record
// behind Settings; no Run value of ours before or after.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string root = std::string(temp) + "qf-settings";
    CreateDirectoryA(root.c_str(), nullptr);
    m_folder = root + "\\" + info->test_suite_name() + "_" + info->name();
    test_support::RemoveTree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr)) << m_folder;

    platform::Api().GetModuleFileNameA = FakeGetModuleFileNameA;
    platform::Api().GetModuleFileNameW = FakeGetModuleFileNameW;
    UseExe(m_folder + "\\Quillfinch.exe");
    m_savedSettings = Settings;
    Settings = &m_record;
    test_support::DeleteRunValue();
  }

  void TearDown() override {
    Settings = m_savedSettings;
    test_support::DeleteRunValue();
    test_support::RemoveTree(m_folder);
  }

  void UseExe(const std::string& path) {
    FakeModulePath() = path;
    FakeWideModulePath().clear();
  }
  // An exe whose path the code page may not spell: the ANSI call then gives
  // "?" where the wide one gives the character.
  void UseWideExe(const std::wstring& path) {
    FakeWideModulePath() = path;
    FakeModulePath() = Narrowed(path);
  }
  // A folder of its own for one case of a table, so that nothing is left
  // over from the case before; returns the INI path there.
  std::string UseCaseFolder(int n) {
    const std::string folder = m_folder + "\\case" + std::to_string(n);
    CreateDirectoryA(folder.c_str(), nullptr);
    UseExe(folder + "\\Quillfinch.exe");
    return folder + "\\Quillfinch.ini";
  }
  std::string Exe() const { return FakeModulePath(); }
  std::string Quoted() const { return "\"" + FakeModulePath() + "\""; }
  std::string Ini() const { return m_folder + "\\Quillfinch.ini"; }

  platform::ScopedApiOverride m_api;
  std::string m_folder;
  SettingsRecord m_record{};
  SettingsRecord* m_savedSettings = nullptr;
};

// A ProgramFolderTest with the stand-in for the program's main windows, its
// Settings the test's record: for the settings window and the tray
// commands, which open it.
class ProgramWindowsTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(m_main.Build(&m_record));
  }
  void TearDown() override {
    m_main.PutBack();
    ProgramFolderTest::TearDown();
  }

  test_support::MainWindowStandIn m_main;
};

}  // namespace settings_test
