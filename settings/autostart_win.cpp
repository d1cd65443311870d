// The Run registration, read afresh at every call. Registry failures are
// silent: without administrator rights nothing changes and nothing is shown.
#include "settings/autostart.h"

#include <windows.h>

#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/gbk_text.h"
#include "settings/settings_file.h"

namespace {

// Windows paths are at most 32,767 characters, so no registration of ours is
// longer than this; a value that reports more is someone else's and reads as
// empty (and so is rewritten when autostart is on). The bound also keeps the
// size + 1 below from wrapping round.
constexpr DWORD kLongestRegistrationBytes = 65536;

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

void WriteRegistration(const SplitPath& location, const std::string& text) {
  HKEY opened = nullptr;
  if (platform::Api().RegOpenKeyExA(HKEY_LOCAL_MACHINE, location.head.c_str(), 0, KEY_WRITE, &opened) !=
      ERROR_SUCCESS) {
    opened = nullptr;
    // Also creates any missing key on the way to Run.
    if (platform::Api().RegCreateKeyA(HKEY_LOCAL_MACHINE, location.head.c_str(), &opened) != ERROR_SUCCESS) return;
  }
  const platform::UniqueRegKey key(opened);
  platform::Api().RegSetValueExA(key.get(), location.tail.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size()) + 1);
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

}  // namespace

std::string RegistrationText() { return "\"" + ExePath() + "\""; }

void SyncAutoStart(bool on) {
  const SplitPath location = SplitAtLastBackslash(kRunLocation);
  if (!on) {
    RemoveRegistration(location);
    return;
  }
  const std::string wanted = RegistrationText();
  if (ReadRegistration(location) == wanted) return;
  WriteRegistration(location, wanted);
}
