// Paths the code page may not spell, for the Win32 and end-to-end tests:
// text between the code page and UTF-16, and whether two spellings name
// the same file.
#pragma once

#include <windows.h>

#include <string>

namespace test_support {

inline std::wstring Widened(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

// The text in the code page as the ANSI calls give it: "?" for what it lacks.
inline std::string Narrowed(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int units = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), units, &narrow[0], bytes, nullptr, nullptr);
  return narrow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and index of an open file, which then is closed; false when it
// did not open.
inline bool IdentityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  const bool got = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return got;
}

// Whether the ANSI path opens the very file of the wide one.
inline bool NamesTheSameFile(const std::string& ansiPath, const std::wstring& widePath) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return IdentityOf(CreateFileA(ansiPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr), &a) &&
         IdentityOf(CreateFileW(widePath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace test_support
