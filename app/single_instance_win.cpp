// The single-instance guard and the routines that find and raise the window
// of the copy that already runs.
#include "app/single_instance.h"

#include <wincrypt.h>
#include <tlhelp32.h>

#include <cstring>

#include "app/lifecycle.h"
#include "app/md5_hex.h"
#include "platform/gbk.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"
#include "settings/gbk_text.h"
#include "settings/settings_file_win.h"

namespace {

// The guard's event: never closed, so its name exists exactly as long as
// this process runs.
HANDLE g_guardEvent = nullptr;

// "No time-out" means a year.
constexpr DWORD kYearMs = 31536000;
constexpr int32_t kRunningCopyWindowTimeoutMs = 100;
constexpr int kClassNameBytes = 50;

struct CryptContextTraits {
  using Type = HCRYPTPROV;
  static Type Invalid() noexcept { return 0; }
  static void Close(Type h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct CryptHashTraits {
  using Type = HCRYPTHASH;
  static Type Invalid() noexcept { return 0; }
  static void Close(Type h) noexcept { ::CryptDestroyHash(h); }
};
using UniqueCryptContext = platform::UniqueHandle<CryptContextTraits>;
using UniqueCryptHash = platform::UniqueHandle<CryptHashTraits>;
// CreateToolhelp32Snapshot reports failure as INVALID_HANDLE_VALUE.
using UniqueSnapshot = platform::UniqueHandle<platform::FileHandleTraits>;

UINT MessageBoxStyle(int32_t style) {
  const UINT bits = static_cast<UINT>(style);
  return (bits & MB_SYSTEMMODAL) ? bits : (bits | MB_TASKMODAL);
}

// Lets the thread's own windows (and their timers) run while we search;
// a quit request stays queued for the loop that owns it.
void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The exe's file name alone, as Toolhelp reports it in szExeFile.
std::string OwnExeFileName() { return SplitAtLastBackslash(ExePath()).tail; }

void BringRunningCopyForward() {
  HWND window = FindRunningCopyWindow(OwnExeFileName());
  if (IsIconic(window)) OpenIcon(window);
  RaiseWindow(window, true);
}

[[noreturn]] void EndAsSecondCopy(bool showMessage, std::string& message, int32_t style, bool activateRunningCopy) {
  if (showMessage) {
    if (message.empty()) message = kDefaultRunningMessage;
    MessageBoxA(nullptr, message.c_str(), kRunningMessageCaption, MessageBoxStyle(style));
  }
  if (activateRunningCopy) BringRunningCopyForward();
  EndProgram(0);
}

}  // namespace

void EnsureSingleInstance(std::string& name, bool showMessage, std::string& message, int32_t style,
                          bool activateRunningCopy) {
  if (name.empty()) name = Md5Hex(kDefaultNameSource);
  const platform::UniqueKernelHandle existing(platform::Api().OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  if (existing) EndAsSecondCopy(showMessage, message, style, activateRunningCopy);

  HANDLE created = platform::Api().CreateEventA(nullptr, FALSE, FALSE, name.c_str());
  const DWORD createError = GetLastError();
  // Two copies started at the same instant can both miss the event above;
  // the later one then gets a handle to the event the other has just made.
  if (created && createError == ERROR_ALREADY_EXISTS) {
    CloseHandle(created);
    EndAsSecondCopy(showMessage, message, style, activateRunningCopy);
  }
  // A copy running with higher rights (elevated) made the event: this one
  // may neither open it nor create it, and yet it exists.
  if (!created && createError == ERROR_ACCESS_DENIED) {
    EndAsSecondCopy(showMessage, message, style, activateRunningCopy);
  }
  g_guardEvent = created;
}

void EnsureSingleInstance(std::string& name, bool showMessage) {
  std::string message;
  EnsureSingleInstance(name, showMessage, message);
}

void EnsureSingleInstance() {
  std::string name;
  EnsureSingleInstance(name);
}

std::string Md5Hex(const std::string& data, bool upperCase, bool shortForm) {
  HCRYPTPROV rawContext = 0;
  if (!CryptAcquireContextA(&rawContext, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      !CryptAcquireContextA(&rawContext, nullptr, nullptr, PROV_RSA_FULL, 0)) {
    return std::string();
  }
  const UniqueCryptContext context(rawContext);

  HCRYPTHASH rawHash = 0;
  if (!CryptCreateHash(context.get(), CALG_MD5, 0, 0, &rawHash)) return std::string();
  const UniqueCryptHash hash(rawHash);

  if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0)) {
    return std::string();
  }
  Md5Digest digest{};
  DWORD digestLength = static_cast<DWORD>(digest.size());
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &digestLength, 0) || digestLength != digest.size()) {
    return std::string();
  }
  return FormatMd5Hex(digest, upperCase, shortForm);
}

HWND FindRunningCopyWindow(const std::string& exeFileName) {
  const DWORD processId = FindProcessByExeName(exeFileName, false);
  if (processId == 0) return nullptr;
  return FindProcessWindow(processId, std::string(), std::string(), kRunningCopyWindowTimeoutMs);
}

DWORD FindProcessByExeName(const std::string& exeFileName, bool caseSensitive) {
  const UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  const std::string wanted = caseSensitive ? exeFileName : gbk::AsciiLower(exeFileName);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    const std::string exe(entry.szExeFile, strnlen(entry.szExeFile, sizeof(entry.szExeFile)));
    if ((caseSensitive ? exe : gbk::AsciiLower(exe)) == wanted) return entry.th32ProcessID;
  }
  return 0;
}

HWND FindProcessWindow(DWORD processId, const std::string& titleFilter, const std::string& classFilter,
                       int32_t timeoutMs, bool visibleOnly) {
  const DWORD timeout = timeoutMs < 0 ? kYearMs : static_cast<DWORD>(timeoutMs);
  const DWORD start = GetTickCount();
  HWND window = nullptr;
  for (;;) {
    // Unsigned difference: stays right when the tick count wraps.
    if (static_cast<DWORD>(GetTickCount() - start) >= timeout) return nullptr;
    // After the last window this gives NULL, and the next call starts over.
    window = FindWindowExA(nullptr, window, nullptr, nullptr);
    if (!IsWindow(window)) {
      ProcessPendingMessages();
      continue;
    }
    if (!IsWindowVisible(window)) {
      if (!visibleOnly) ProcessPendingMessages();
      continue;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != processId) {
      ProcessPendingMessages();
      continue;
    }
    const int titleLength = GetWindowTextLengthA(window);
    std::string title(static_cast<std::size_t>(titleLength) + 1, '\0');
    GetWindowTextA(window, &title[0], titleLength + 1);
    title.resize(std::strlen(title.c_str()));
    char className[kClassNameBytes] = {};
    GetClassNameA(window, className, kClassNameBytes);

    const bool titleMatches = titleFilter.empty() || title.find(titleFilter) != std::string::npos;
    const bool classMatches = classFilter.empty() || std::strstr(className, classFilter.c_str()) != nullptr;
    return (titleMatches && classMatches) ? window : nullptr;
  }
}

bool RaiseWindow(HWND window, bool activate) {
  UINT flags = SWP_NOSIZE | SWP_NOMOVE;
  if (!activate) flags |= SWP_NOACTIVATE;
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags) != FALSE;
}
