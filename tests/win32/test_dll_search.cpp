// Start-up narrows the DLL search for the rest of the process: a DLL in the
// current folder, which a plain search looks at after the system's, no
// longer loads by its name. The exe's folder is the end-to-end test's
// (tests/e2e/test_dll_search.cpp). Each case runs in a child copy of this
// exe, since a narrowed search stays so for the whole process. On a system
// without SetDefaultDllDirectories (its lookup answered through the seam as
// such a kernel32 answers) the program empties the DLL directory, which
// takes the current folder out of the search on Windows; this Wine keeps it
// in (it stores an empty directory as none), so there the call is what is
// checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/win_api.h"
#include "tests/common/files.h"
#include "tests/win32/child_process.h"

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

std::vector<std::string> g_dllDirectories;

BOOL WINAPI RecordDllDirectory(LPCSTR folder) {
  g_dllDirectories.emplace_back(folder ? folder : "(null)");
  return TRUE;
}

TEST(DllSearchWithoutDefaultDirectories, StartupEmptiesTheDllDirectory) {
  const platform::ScopedApiOverride restore;
  platform::Api().GetProcAddress = WithoutSetDefaultDllDirectories;
  // Recorded, not made: this process's own search stays as it was.
  platform::Api().SetDllDirectoryA = RecordDllDirectory;
  g_dllDirectories.clear();
  KeepDllSearchInSystemFolder();
  EXPECT_EQ(g_dllDirectories, std::vector<std::string>{""});
}

}  // namespace
