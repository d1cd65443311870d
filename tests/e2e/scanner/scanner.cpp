// A program that looks at every file just made or changed in a folder, as a
// virus scanner or a sync client does: each file the folder's change
// notifications name is opened for reading, shared for reading and writing
// but not for deleting, and held for 5 ms before it is let go. While it
// holds a file, another program cannot open it without sharing, nor rename
// or delete it.
//
//   qf_scanner.exe <folder> <ready event> <stop event>
//
// It sets the named ready event once its watch stands and ends when the
// named stop event is set; its exit code is the number of files it held.
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kHoldMs = 5;
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

std::wstring Widened(const char* text) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(units > 0 ? static_cast<std::size_t>(units) : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
  wide.resize(wide.size() - 1);
  return wide;
}

// Holds the file for a moment; false when it could not be opened (gone
// again, or held by its maker without sharing).
bool Hold(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Sleep(kHoldMs);
  CloseHandle(file);
  return true;
}

bool Looked(DWORD action) {
  return action == FILE_ACTION_ADDED || action == FILE_ACTION_MODIFIED || action == FILE_ACTION_RENAMED_NEW_NAME;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return -1;
  const std::wstring folder = Widened(argv[1]);
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
  HANDLE watched =
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  HANDLE arrived = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!ready || !stop || watched == INVALID_HANDLE_VALUE || !arrived) return -1;

  std::vector<DWORD> buffer(16384);
  int held = 0;
  bool readySet = false;
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = arrived;
    ResetEvent(arrived);
    if (!ReadDirectoryChangesW(watched, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)), FALSE,
                               kChanges, nullptr, &overlapped, nullptr)) {
      return -1;
    }
    // The watch stands once the first request is in.
    if (!readySet) {
      SetEvent(ready);
      readySet = true;
    }
    const HANDLE waits[] = {stop, arrived};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    DWORD bytes = 0;
    if (!GetOverlappedResult(watched, &overlapped, &bytes, FALSE) || bytes == 0) continue;
    const auto* base = reinterpret_cast<const BYTE*>(buffer.data());
    for (DWORD offset = 0;;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
      const std::wstring name(change->FileName, change->FileNameLength / sizeof(WCHAR));
      if (Looked(change->Action) && Hold(folder + L"\\" + name)) ++held;
      if (change->NextEntryOffset == 0) break;
      offset += change->NextEntryOffset;
    }
  }
  CancelIo(watched);
  CloseHandle(watched);
  return held;
}
