// Process entry. The command line is not read.
#include <windows.h>

#include "app/lifecycle.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const int exitCode = RunProgram(instance);
  ExitProcess(static_cast<UINT>(exitCode));
}
