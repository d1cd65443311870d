// The Run registration, read afresh at every call. Without administrator
// rights nothing changes; the result says so, for the caller to tell.
#include "settings/autostart_win.h"

#include <windows.h>

#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/gbk_text.h"
#include "settings/settings_file_win.h"

namespace {

// Windows paths are at most 32,767 characters, so no registration of ours is
// longer than this; a value that reports more is someone else's and reads as
// empty (and so is rewritten when autostart is on). The bound also keeps the
// size + 1 below from wrapping round.
constexpr DWORD kLongestRegistrationBytes = 65536;

// Set while start-up holds the registry (HoldAutoStartSync).
bool g_syncHeld = false;

// The value's current text: REG_SZ up to its first zero, REG_EXPAND_SZ
// expanded, anything else (or nothing) empty.
std::string ReadRegistration(const SplitPath& location) {
  HKEY opened = nullptr;
  if (platform::Api().RegOpenKeyExA(HKEY_LOCAL_MACHINE, location.head.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return std::string();
  }
  const platform::UniqueRegKey key(opened);

  DWORD type = 0;
  DWORD size = 0;
  if (platform::Api().RegQueryValueExA(key.get(), location.tail.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
  if (size > kLongestRegistrationBytes) return std::string();

  // Room for a terminator the stored data may lack.
  std::string data(size + 1, '\0');
  if (platform::Api().RegQueryValueExA(key.get(), location.tail.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS) {
    return std::string();
  }
  data.resize(data.find('\0'));
  if (type == REG_SZ) return data;
  if (type != REG_EXPAND_SZ) return std::string();  // replaced between the two queries

  const DWORD needed = ExpandEnvironmentStringsA(data.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::string expanded(needed + 1, '\0');
  const DWORD got = ExpandEnvironmentStringsA(data.c_str(), &expanded[0], needed);
  if (got == 0 || got > needed) return std::string();
  expanded.resize(expanded.find('\0'));
  return expanded;
}

// Whether our value exists, of whatever type.
bool RegistrationPresent(const SplitPath& location) {
  HKEY opened = nullptr;
  if (platform::Api().RegOpenKeyExA(HKEY_LOCAL_MACHINE, location.head.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return false;
  }
  const platform::UniqueRegKey key(opened);
  return platform::Api().RegQueryValueExA(key.get(), location.tail.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// True when the value was set.
bool WriteRegistration(const SplitPath& location, const std::string& text) {
  HKEY opened = nullptr;
  if (platform::Api().RegOpenKeyExA(HKEY_LOCAL_MACHINE, location.head.c_str(), 0, KEY_WRITE, &opened) !=
      ERROR_SUCCESS) {
    opened = nullptr;
    // Also creates any missing key on the way to Run.
    if (platform::Api().RegCreateKeyA(HKEY_LOCAL_MACHINE, location.head.c_str(), &opened) != ERROR_SUCCESS) {
      return false;
    }
  }
  const platform::UniqueRegKey key(opened);
  return platform::Api().RegSetValueExA(key.get(), location.tail.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>(text.size()) + 1) == ERROR_SUCCESS;
}

void RemoveRegistration(const SplitPath& location) {
  bool deleted = false;
  HKEY opened = nullptr;
  if (platform::Api().RegOpenKeyExA(HKEY_LOCAL_MACHINE, location.head.c_str(), 0, KEY_WRITE, &opened) ==
      ERROR_SUCCESS) {
    platform::UniqueRegKey key(opened);
    deleted = platform::Api().RegDeleteValueA(key.get(), location.tail.c_str()) == ERROR_SUCCESS;
  }
  // Nothing deleted: remove a key of our name under Run instead, if there is
  // one without subkeys.
  if (!deleted) platform::Api().RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRunLocation);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

AutoStartSync SyncAutoStart(bool on) {
  if (g_syncHeld) return AutoStartSync::Held;
  const SplitPath location = SplitAtLastBackslash(kRunLocation);
  if (!on) {
    RemoveRegistration(location);
    // A value that was never there is no failure; one still there is.
    return RegistrationPresent(location) ? AutoStartSync::NotRemoved : AutoStartSync::Agrees;
  }
  const ExeLocation exe = LocateExe();
  // A value naming another file (a "?" for every character the code page
  // lacks) would start nothing at logon.
  if (!exe.namesRunningFile) return AutoStartSync::ExeUnnamed;
  const std::string wanted = Quoted(exe.path);
  if (ReadRegistration(location) == wanted) return AutoStartSync::Agrees;
  return WriteRegistration(location, wanted) ? AutoStartSync::Agrees : AutoStartSync::NotWritten;
}

void HoldAutoStartSync() { g_syncHeld = true; }

void ReleaseAutoStartSync() { g_syncHeld = false; }
