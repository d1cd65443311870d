// The settings record's file: paths, the default file, reading and writing
// keys through the profile API. Every failure is silent; the program goes on
// with the values in memory.
#include "settings/settings_file.h"

#include <windows.h>

#include "platform/gbk.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/autostart.h"
#include "settings/config_text.h"
#include "settings/gbk_text.h"
#include "settings/settings.h"

namespace {

constexpr DWORD kModulePathBytes = 1024;
constexpr DWORD kValueBytes = 10240;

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

void WriteKey(const std::string& path, const char* key, int32_t value) {
  WritePrivateProfileStringA(kSettingSection, key, FormatIniInteger(value).c_str(), ProfilePath(path).c_str());
}

bool FileExistsAt(const std::string& path) {
  WIN32_FIND_DATAA found;
  platform::UniqueFind find(FindFirstFileA(path.c_str(), &found));
  return static_cast<bool>(find);
}

void WriteDefaultConfigFileAt(const std::string& path) {
  platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string_view text = DefaultConfigText();
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void SaveSettingsAt(const std::string& path) {
  if (!FileExistsAt(path)) WriteDefaultConfigFileAt(path);
  WriteKey(path, kAutoStartKey, Settings->AutoStart);
  WriteKey(path, kXTriggerDistanceKey, Settings->XTriggerDistance);
  WriteKey(path, kYTriggerDistanceKey, Settings->YTriggerDistance);
}

}  // namespace

std::string ExePath() {
  // One byte more than GetModuleFileNameA may fill: a path cut to the buffer
  // is still terminated.
  char buffer[kModulePathBytes + 1] = {};
  if (platform::Api().GetModuleFileNameA(nullptr, buffer, kModulePathBytes) == 0) return std::string();
  buffer[kModulePathBytes] = '\0';
  return TrimBlanks(buffer);
}

std::string ConfigFilePath() { return ConfigPathFor(ExePath()); }

bool ConfigFileExists() { return FileExistsAt(ConfigFilePath()); }

void WriteDefaultConfigFile() { WriteDefaultConfigFileAt(ConfigFilePath()); }

void LoadSettings() {
  const std::string path = ConfigFilePath();
  const bool existed = FileExistsAt(path);
  if (!existed) WriteDefaultConfigFileAt(path);

  Settings->AutoStart = ReadKey(path, kAutoStartKey);
  Settings->XTriggerDistance = ReadKey(path, kXTriggerDistanceKey);
  Settings->YTriggerDistance = ReadKey(path, kYTriggerDistanceKey);
  Settings->Sensitivity = kDefaultSensitivity;

  SyncAutoStart(Settings->AutoStart == 1);

  // Defaults live in memory only: an existing file keeps the text it has.
  if (Settings->XTriggerDistance <= 0) {
    Settings->XTriggerDistance = DefaultTriggerDistance(GetSystemMetrics(SM_CXSCREEN), kXTriggerDivisor);
  }
  if (Settings->YTriggerDistance <= 0) {
    Settings->YTriggerDistance = DefaultTriggerDistance(GetSystemMetrics(SM_CYSCREEN), kYTriggerDivisor);
  }
  if (!existed) SaveSettingsAt(path);
}

void SaveSettings() { SaveSettingsAt(ConfigFilePath()); }
