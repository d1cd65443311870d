// The program's autostart value under HKEY_LOCAL_MACHINE\...\Run as the tests
// of both layers read, set and remove it: the Win32 tests beside the code
// that writes it, the end-to-end driver from outside. Plain registry calls,
// not the seam. The key and the value name are written out here rather than
// taken from settings/autostart.h, so that a program that registered itself
// anywhere else fails the tests.
#pragma once

#include <windows.h>

#include <string>

namespace test_support {

constexpr const char* kRunKey = "software\\microsoft\\windows\\CurrentVersion\\Run";
constexpr const char* kRunValueName = "Quillfinch";

struct RunValue {
  bool present = false;
  DWORD type = 0;
  std::string data;  // every byte the value holds, a terminating NUL too
  bool operator==(const RunValue& other) const {
    return present == other.present && type == other.type && data == other.data;
  }
};

inline RunValue ReadRunValue(const char* name = kRunValueName) {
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

// Creates the key if need be; false when the value could not be set.
inline bool SetRunValue(DWORD type, const std::string& data, const char* name = kRunValueName) {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kRunKey, &key) != ERROR_SUCCESS) return false;
  const LONG set =
      RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

inline void DeleteRunValue(const char* name = kRunValueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

}  // namespace test_support
