// Process entry. The command line is not read.
#include <windows.h>

#include "app/lifecycle.h"

// Every text goes to the ANSI functions as GBK bytes: two per Chinese
// character. A compiler left to store literals as UTF-8 (three per
// character) would build a program that shows garbage; it fails here.
#if !defined(__clang_analyzer__)  // clang-tidy reads the UTF-8 sources as they are
static_assert(sizeof("设置") == 5, "narrow string literals must be stored as GBK (code page 936)");
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL by its name.
  KeepDllSearchInSystemFolder();
  const int exitCode = RunProgram(instance);
  ExitProcess(static_cast<UINT>(exitCode));
}
