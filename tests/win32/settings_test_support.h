// Shared by the settings and autostart tests: a fresh folder per test that
// the program takes for its own (GetModuleFileNameA and GetModuleFileNameW
// answer with a path in it), a local settings record, and small file and
// Run-key helpers. The profile API, the files and the registry are the real
// ones.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/win_api.h"
#include "settings/settings.h"
#include "tests/common/wide_paths.h"

namespace settings_test {

// The record as a comparable, printable value.
inline std::tuple<int32_t, int32_t, int32_t, int32_t> Fields(const SettingsRecord& r) {
  return {r.AutoStart, r.XTriggerDistance, r.YTriggerDistance, r.Sensitivity};
}

constexpr const char* kRunKey = "software\\microsoft\\windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Quillfinch";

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

// Wide, so that folders the code page cannot spell go too.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

inline void RemoveTree(const std::string& folder) { RemoveTree(Widened(folder)); }

inline std::string ReadBytes(const std::string& path) {
  std::string out;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(file);
  return out;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The lines of a text without the blank ones (Wine's profile writer drops
// blank lines; Windows keeps them).
inline std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct RunValue {
  bool present = false;
  DWORD type = 0;
  std::string data;
};

inline RunValue ReadRunValue(const char* name = kRunValue) {
  RunValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  char buffer[4096] = {};
  DWORD size = sizeof(buffer);
  if (RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    value.present = true;
    value.data.assign(buffer, size);
  }
  RegCloseKey(key);
  return value;
}

inline void SetRunValue(DWORD type, const std::string& data, const char* name = kRunValue) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kRunKey, &key), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

inline void DeleteRunValue(const char* name = kRunValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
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
    RemoveTree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr)) << m_folder;

    platform::Api().GetModuleFileNameA = FakeGetModuleFileNameA;
    platform::Api().GetModuleFileNameW = FakeGetModuleFileNameW;
    UseExe(m_folder + "\\Quillfinch.exe");
    m_savedSettings = Settings;
    Settings = &m_record;
    DeleteRunValue();
  }

  void TearDown() override {
    Settings = m_savedSettings;
    DeleteRunValue();
    RemoveTree(m_folder);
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

}  // namespace settings_test
