// Start-up narrows the DLL search for the rest of the process: a DLL in the
// current folder, which a plain search looks at after the system's, no
// longer loads by its name. The exe's folder is the end-to-end test's
// (tests/e2e/test_dll_search.cpp). Each case runs in a child copy of this
// exe, since a narrowed search stays so for the whole process. On a system
// without SetDefaultDllDirectories (its lookup answered through the seam as
// such a kernel32 answers) the program empties the DLL directory, which
// takes the current folder out of the search on Windows; this Wine keeps it
// in (it stores an empty directory as none), so there the call is what is
// checked. The same system's LoadLibraryExA refuses the search flags, and
// the settings window then loads comctl32 by its name alone; that too is
// checked by the calls made through the seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "settings/settings_window.h"
#include "tests/common/files.h"
#include "tests/win32/child_process.h"
#include "tests/win32/modal_loop.h"
#include "tests/win32/settings_test_support.h"

namespace {

using test_support::EnvironmentValue;

constexpr const char* kFolderVariable = "QF_PLANTED_FOLDER";
// A name that no folder of the system holds; the DLL that the test build
// makes (tests/e2e/planted_dll/refusing_dll.cpp) goes there under it. It
// refuses to load, so only the marker it leaves tells that it ran.
constexpr const char* kPlantedName = "qf_planted_here.dll";
constexpr DWORD kChildTimeoutMs = 60000;

void LoadThePlantedDllByName() {
  SetCurrentDirectoryA(EnvironmentValue(kFolderVariable).c_str());
  LoadLibraryA(kPlantedName);
}

FARPROC WINAPI WithoutSetDefaultDllDirectories(HMODULE module, LPCSTR name) {
  // A function may be asked for by its ordinal, which is no text.
  if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0 && lstrcmpA(name, "SetDefaultDllDirectories") == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return platform::RealApi().GetProcAddress(module, name);
}

QF_CHILD_ROLE(PlainDllSearch) { LoadThePlantedDllByName(); }

QF_CHILD_ROLE(DllSearchAfterStartup) {
  KeepDllSearchInSystemFolder();
  LoadThePlantedDllByName();
}

struct SearchCase {
  const char* role;
  bool runs;  // whether the planted DLL ran
};

// clang-format off
const SearchCase kCases[] = {
    // Without the start-up step the name finds it: the check can fail.
    {"PlainDllSearch", true},
    {"DllSearchAfterStartup", false},
};
// clang-format on

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.role; }

class DllSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DllSearch, APlantedDllInTheCurrentFolderRunsOnlyWithoutTheStartupStep) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "qf_dll_search";
  CreateDirectoryA(folder.c_str(), nullptr);
  test_support::RemoveFolderContents(test_support::Widened(folder));
  const std::string exe = test_support::OwnExePath();
  const std::string built = exe.substr(0, exe.find_last_of('\\')) + "\\qf_refusing.dll";
  const std::string planted = folder + "\\" + kPlantedName;
  ASSERT_TRUE(CopyFileA(built.c_str(), planted.c_str(), FALSE)) << built;

  const test_support::ChildProcess child(GetParam().role, {{kFolderVariable, folder}});
  ASSERT_TRUE(child.Started());
  DWORD exitCode = 12345;
  ASSERT_TRUE(child.Ended(&exitCode, kChildTimeoutMs));
  EXPECT_EQ(exitCode, test_support::kChildRoleReturned);
  EXPECT_EQ(test_support::FileExists(planted + ".ran"), GetParam().runs);
  test_support::RemoveFolderContents(test_support::Widened(folder));
  RemoveDirectoryA(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, DllSearch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.role); });

// What the program asks of a system without the newer DLL search (Windows 7
// without its update), through the seam: its kernel32 answers no
// SetDefaultDllDirectories, and its LoadLibraryExA refuses the search flags
// as an invalid parameter. Recorded, and passed on only where the real call
// leaves this process's own search as it was.
std::vector<std::string> g_calls;
bool g_searchFlagsRefused = false;

BOOL WINAPI RecordDllDirectory(LPCSTR folder) {
  g_calls.push_back(std::string("SetDllDirectoryA(\"") + (folder ? folder : "(null)") + "\")");
  return TRUE;
}

HMODULE WINAPI RecordLoadLibraryEx(LPCSTR name, HANDLE file, DWORD flags) {
  g_calls.push_back(std::string("LoadLibraryExA(") + name + ", " + std::to_string(flags) + ")");
  if (g_searchFlagsRefused && (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::RealApi().LoadLibraryExA(name, file, flags);
}

HMODULE WINAPI RecordLoadLibrary(LPCSTR name) {
  g_calls.push_back(std::string("LoadLibraryA(") + name + ")");
  return platform::RealApi().LoadLibraryA(name);
}

// The settings window opened and closed: it loads the common controls for
// its sliders, which must be there either way.
void OpenTheSettingsWindow() {
  test_support::RunInsideModalLoop(
      OpenSettingsWindow,
      [] {
        HWND slider = GetDlgItem(SettingsWindow, static_cast<int>(SettingsControl::滑块条触发x));
        char cls[64] = {};
        GetClassNameA(slider, cls, sizeof(cls));
        EXPECT_STREQ(cls, TRACKBAR_CLASSA) << "the window has no slider";
        PostMessageA(SettingsWindow, WM_CLOSE, 0, 0);
      },
      test_support::kSettingsWindowLoop);
}

const std::string kSystem32Flag = std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32);

struct OlderSystemCase {
  const char* what;
  bool searchFlagsRefused;
  void (*run)();
  std::vector<std::string> calls;
};

// clang-format off
const OlderSystemCase kOlderSystemCases[] = {
    {"start-up empties the DLL directory", true, KeepDllSearchInSystemFolder,
     {"SetDllDirectoryA(\"\")"}},
    {"the settings window asks for comctl32 from the system folder", false, OpenTheSettingsWindow,
     {"LoadLibraryExA(comctl32.dll, " + kSystem32Flag + ")"}},
    // The manifest's activation context, asked before any folder, finds
    // version 6 for the name alone.
    {"refused, the settings window asks for comctl32 by its name", true, OpenTheSettingsWindow,
     {"LoadLibraryExA(comctl32.dll, " + kSystem32Flag + ")", "LoadLibraryA(comctl32.dll)"}},
};
// clang-format on

using DllSearchOnAnOlderSystem = settings_test::ProgramWindowsTest;

TEST_F(DllSearchOnAnOlderSystem, StartupAndTheSettingsWindowAskForWhatSuchASystemHas) {
  platform::Api().GetProcAddress = WithoutSetDefaultDllDirectories;
  platform::Api().SetDllDirectoryA = RecordDllDirectory;
  platform::Api().LoadLibraryExA = RecordLoadLibraryEx;
  platform::Api().LoadLibraryA = RecordLoadLibrary;
  for (const OlderSystemCase& c : kOlderSystemCases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    g_searchFlagsRefused = c.searchFlagsRefused;
    c.run();
    EXPECT_EQ(g_calls, c.calls);
  }
}

}  // namespace
