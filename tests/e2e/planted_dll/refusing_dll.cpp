// A DLL that refuses to load and leaves a marker beside itself first
// (<its own path>.ran). Put beside a copy of the program under the name of a
// DLL that the program or the system loads for it, it shows whether that
// load took the file from the exe's folder instead of the system's. It
// refuses so that nothing of it stays in the process it was planted in.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // Not zero-filled: that would call memset, which no runtime here gives.
  char marker[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameA(self, marker, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    lstrcatA(marker, ".ran");
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return FALSE;
}
