// The real Win32 functions behind the seam.
#include "platform/win_api.h"

namespace platform {
namespace {

// Keeps two tables of system functions: a constant one and a writable copy that callers reach
// through Api(). Changing an entry in the copy redirects the calls made through it, while
// RealApi() still gives the originals. Entries are matched by position, so their order must follow
// WinApi's.
const WinApi kReal = {
    ::CreateThread,
    ::GetCursorPos,
    ::GetCursorInfo,
    ::GetModuleFileNameA,
    ::GetModuleFileNameW,
    ::GetShortPathNameW,
    ::WideCharToMultiByte,
    ::CreateFileA,
    ::DeleteFileA,
    ::WriteFile,
    ::WritePrivateProfileStringA,
    ::FlushFileBuffers,
    ::MoveFileExA,
    ::GetDiskFreeSpaceExA,
    ::RegOpenKeyExA,
    ::RegQueryValueExA,
    ::RegCreateKeyA,
    ::RegSetValueExA,
    ::RegDeleteValueA,
    ::RegDeleteKeyA,
    ::OpenEventA,
    ::CreateEventA,
    ::Shell_NotifyIconA,
    ::GetIconInfo,
    ::CreateWindowExA,
    ::ChangeWindowMessageFilterEx,
    ::SetTimer,
    ::SetForegroundWindow,
    ::SetDllDirectoryA,
    ::GetProcAddress,
    ::LoadLibraryExA,
    ::LoadLibraryA,
};

WinApi g_api = kReal;

}  // namespace

// Returns the live table itself, not a copy, so a change made through it lasts.
WinApi& Api() { return g_api; }
const WinApi& RealApi() { return kReal; }

}  // namespace platform
