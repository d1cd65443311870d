// The seam in front of the Win32 calls whose failure this machine cannot
// produce for real (a refused registry write, a failed thread start, a
// pointer that cannot be read, a start-up window that cannot be made, a
// shell that is up but does not answer yet, a message filter that Wine does
// not keep, a registry value that reports an absurd size, a disk that fills
// up or a profile write refused halfway, a module path in a folder the code
// page cannot spell, a volume without short names, a code page that maps a
// character to a look-alike, a flush or a rename that the disk refuses, a
// volume that reports no free space, a file that another program holds for
// a moment while the save opens, renames or removes it, a kernel32 without
// the newer DLL search), and of those whose arguments a test must see where
// nothing else shows them (a timer's period, the flags of the save's
// rename, whether the foreground is asked for). The program calls them
// through Api(); the Win32 tests replace an entry to make it fail or record
// what it is asked, and put it back with ScopedApiOverride. Everything else
// is called directly.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace platform {

struct WinApi {
  decltype(&::CreateThread) CreateThread;
  decltype(&::GetCursorPos) GetCursorPos;
  decltype(&::GetCursorInfo) GetCursorInfo;
  decltype(&::GetModuleFileNameA) GetModuleFileNameA;
  decltype(&::GetModuleFileNameW) GetModuleFileNameW;
  decltype(&::GetShortPathNameW) GetShortPathNameW;
  decltype(&::WideCharToMultiByte) WideCharToMultiByte;
  decltype(&::CreateFileA) CreateFileA;
  decltype(&::DeleteFileA) DeleteFileA;
  decltype(&::WriteFile) WriteFile;
  decltype(&::WritePrivateProfileStringA) WritePrivateProfileStringA;
  decltype(&::FlushFileBuffers) FlushFileBuffers;
  decltype(&::MoveFileExA) MoveFileExA;
  decltype(&::GetDiskFreeSpaceExA) GetDiskFreeSpaceExA;
  decltype(&::RegOpenKeyExA) RegOpenKeyExA;
  decltype(&::RegQueryValueExA) RegQueryValueExA;
  decltype(&::RegCreateKeyA) RegCreateKeyA;
  decltype(&::RegSetValueExA) RegSetValueExA;
  decltype(&::RegDeleteValueA) RegDeleteValueA;
  decltype(&::RegDeleteKeyA) RegDeleteKeyA;
  decltype(&::OpenEventA) OpenEventA;
  decltype(&::CreateEventA) CreateEventA;
  decltype(&::Shell_NotifyIconA) Shell_NotifyIconA;
  decltype(&::GetIconInfo) GetIconInfo;
  decltype(&::CreateWindowExA) CreateWindowExA;
  decltype(&::ChangeWindowMessageFilterEx) ChangeWindowMessageFilterEx;
  // Not for a fault: the period of a timer cannot be read back, so a test
  // that pins it records the call.
  decltype(&::SetTimer) SetTimer;
  // Not for a fault either: Windows refuses a call that its foreground lock
  // forbids and flashes the window's taskbar button instead, which Wine does
  // not; a test records whether the tray's give-back asks at all.
  decltype(&::SetForegroundWindow) SetForegroundWindow;
  // What the program does on a system without SetDefaultDllDirectories,
  // which Wine does not show, and such a kernel32 (Windows 7 without its
  // update) that answers no such function.
  decltype(&::SetDllDirectoryA) SetDllDirectoryA;
  decltype(&::GetProcAddress) GetProcAddress;
  // The same system's LoadLibraryExA refuses the search flags; the settings
  // window's load of comctl32 then falls back to LoadLibraryA.
  decltype(&::LoadLibraryExA) LoadLibraryExA;
  decltype(&::LoadLibraryA) LoadLibraryA;
};

// The table in force; starts out with the real functions.
WinApi& Api();

// The real functions, for restoring and for calling through from a test.
const WinApi& RealApi();

// Restores the whole table when it goes out of scope.
class ScopedApiOverride {
 public:
  ScopedApiOverride() : m_saved(Api()) {}
  ~ScopedApiOverride() { Api() = m_saved; }
  ScopedApiOverride(const ScopedApiOverride&) = delete;
  ScopedApiOverride& operator=(const ScopedApiOverride&) = delete;

 private:
  WinApi m_saved;
};

}  // namespace platform
