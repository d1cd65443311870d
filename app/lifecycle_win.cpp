// Program start, exit steps and EndProgram.
#include "app/lifecycle.h"

#include <cstdlib>
#include <vector>

#include "platform/win_api.h"
#include "platform/window_class.h"
#include "settings/settings.h"

HWND HiddenOwnerWindow = nullptr;

namespace {

// At namespace scope rather than a function's static: a function's static
// needs the runtime's thread-safe first-use guard, which brings the thread
// library into the exe, and only the UI thread touches the list, after main
// has begun.
std::vector<ExitStep> g_exitSteps;

int g_programWindows = 0;

LRESULT CALLBACK HiddenOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void CreateHiddenOwnerWindow(HINSTANCE instance) {
  platform::RegisterWindowClass(instance, kHiddenOwnerClass, HiddenOwnerProc);
  HiddenOwnerWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kHiddenOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      instance, nullptr);
}

[[noreturn]] void FailStartup(const char* what) {
  // Like every box of the program: one OK button, no icon.
  MessageBoxA(nullptr, what, "Quillfinch", MB_OK | MB_TASKMODAL);
  EndProgram(-1);
}

}  // namespace

void KeepDllSearchInSystemFolder() {
  // Looked up rather than imported: Windows 7 and Vista have it only with an
  // update, and an exe that imported it would not start without that.
  using SetDefaultDllDirectoriesFunction = decltype(&::SetDefaultDllDirectories);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
      platform::Api().GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // An empty DLL directory takes the current folder out of the search; the
  // exe's folder stays in it there, as nothing short of the call above can
  // take it out.
  platform::Api().SetDllDirectoryA("");
}

void AddExitStep(ExitStep step) { g_exitSteps.push_back(step); }

void RunExitSteps() {
  // Taken out first, so that a step that ends the program cannot run twice.
  std::vector<ExitStep> steps;
  steps.swap(g_exitSteps);
  for (ExitStep step : steps) step();
}

void EndProgram(int32_t exitCode) {
  RunExitSteps();
  // A magnifier worker still running ends with the process; it is not waited for.
  ExitProcess(static_cast<UINT>(exitCode));
}

void ReleaseSettings() {
  std::free(Settings);
  Settings = nullptr;
}

void ProgramWindowOpened() { ++g_programWindows; }

void ProgramWindowClosed() {
  if (--g_programWindows <= 0) {
    g_programWindows = 0;
    PostQuitMessage(0);
  }
}

int ProgramWindowCount() { return g_programWindows; }

int RunProgram(HINSTANCE instance) {
  CreateHiddenOwnerWindow(instance);

  // calloc: all four fields are 0 until LoadSettings runs.
  Settings = static_cast<SettingsRecord*>(std::calloc(1, sizeof(SettingsRecord)));
  if (!Settings) FailStartup("无法分配设置记录，程序无法启动。");
  AddExitStep(ReleaseSettings);

  if (!CreateOverlayWindow(instance)) FailStartup("无法创建程序窗口，程序无法启动。");

  int exitCode = 0;
  if (ProgramWindowCount() > 0) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (msg.message == WM_QUIT) exitCode = static_cast<int>(msg.wParam);
  }
  RunExitSteps();
  return exitCode;
}
