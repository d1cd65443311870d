// Where the program's DLLs come from. A DLL left beside the exe under the
// name of one that the program, or the system on its behalf, loads at run
// time (a web page can leave such a file in a Downloads folder) never runs
// in the program: the copy starts, shows its icon and its settings window
// and ends as ever, and the planted DLL (planted_dll/refusing_dll.cpp, which
// leaves a marker and refuses to load) left no marker. And the comctl32 of
// the settings window's sliders, asked for from the system folder, is still
// version 6, which the manifest asks for.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace {

// Neither is a known DLL on Windows, so a search that begins in the exe's
// folder finds the planted one first: uxtheme comes with the themed
// controls of the settings window, dwmapi with the windows' frames.
const char* const kPlantedNames[] = {"uxtheme", "dwmapi"};

// Wine takes its own DLL of a name before one found on the search path; told
// to prefer a native one for this exe, it searches as Windows does. It reads
// that from the registry (WINEDLLOVERRIDES in a started program's
// environment it replaces with its own session's). Windows reads no such key.
class NativeDllPreferred {
 public:
  explicit NativeDllPreferred(const std::string& dll) : m_dll(dll) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    static const char kNativeFirst[] = "native,builtin";
    m_set = RegSetValueExA(key, m_dll.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                           sizeof(kNativeFirst)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~NativeDllPreferred() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, m_dll.c_str());
    RegCloseKey(key);
  }
  NativeDllPreferred(const NativeDllPreferred&) = delete;
  NativeDllPreferred& operator=(const NativeDllPreferred&) = delete;
  bool Set() const { return m_set; }

 private:
  static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Quillfinch.exe\\DllOverrides";
  std::string m_dll;
  bool m_set = false;
};

class PlantedDllE2E : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    ASSERT_TRUE(e2e::WaitForClearedNotificationArea()) << "no taskbar, or another program's icon is in the tray";
  }
  void TearDown() override {
    // Park the pointer where it opens nothing for the next test.
    e2e::ParkPointer();
  }
};

TEST_P(PlantedDllE2E, NeverRunsAndTheProgramWorksAsEver) {
  const std::string name = GetParam();
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  const std::string planted = program.Folder() + "\\" + name + ".dll";
  ASSERT_TRUE(CopyFileA((e2e::DriverFolder() + "\\qf_refusing.dll").c_str(), planted.c_str(), FALSE));
  program.WriteIni(e2e::DefaultIniText(0));
  const NativeDllPreferred nativeFirst(name);
  ASSERT_TRUE(nativeFirst.Set());

  ASSERT_TRUE(program.Start());
  ASSERT_NE(program.WaitForOverlay(), nullptr) << "the copy did not start";
  ASSERT_TRUE(e2e::WaitForTrayIconCount(1)) << "no tray icon";
  const RECT icon = e2e::TrayIconsDrawn().front();
  HWND settings = e2e::OpenSettingsFromTray(program, icon);
  ASSERT_NE(settings, nullptr) << "the settings window did not open";
  EXPECT_EQ(e2e::VisibleSliders(settings).size(), 2u) << "the window has no sliders";
  ASSERT_TRUE(e2e::CloseByCloseButton(settings));
  ASSERT_TRUE(e2e::ChooseFromTrayMenu(program, icon, TrayCommand::Exit));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);

  EXPECT_FALSE(e2e::FileExists(planted + ".ran")) << "the " << name << ".dll beside the exe ran in the program";
}

INSTANTIATE_TEST_SUITE_P(BesideTheExe, PlantedDllE2E, ::testing::ValuesIn(kPlantedNames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The full paths of the modules named comctl32.dll that the process has
// loaded.
std::vector<std::string> LoadedComctl32(DWORD pid) {
  std::vector<std::string> paths;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32 module{};
  module.dwSize = sizeof(module);
  for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
    if (lstrcmpiA(module.szModule, "comctl32.dll") == 0) paths.emplace_back(module.szExePath);
  }
  CloseHandle(snapshot);
  return paths;
}

// Version 6 lives in the side-by-side store as the assembly that the
// manifest names, in a folder named for it and its version; version 5 is the
// system folder's comctl32.dll. (Under Wine both are one file whose version
// record says 5.81, so only the place tells them apart.)
bool InVersion6Assembly(std::string path) {
  CharLowerBuffA(&path[0], static_cast<DWORD>(path.size()));
  return path.find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.") != std::string::npos;
}

TEST(DllSearchE2E, TheSlidersComeFromVersion6OfTheCommonControls) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  // A first start opens the settings window at once.
  ASSERT_TRUE(program.Start());
  HWND settings = e2e::WaitForSettingsWindow(program);
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(e2e::VisibleSliders(settings).size(), 2u);

  const std::vector<std::string> loaded = LoadedComctl32(program.Pid());
  std::string seen;
  for (const std::string& path : loaded) seen += "\n  " + path;
  EXPECT_TRUE(loaded.size() == 1 && InVersion6Assembly(loaded.front())) << "comctl32 loaded from:" << seen;
  EXPECT_TRUE(e2e::CloseByCloseButton(settings));
}

}  // namespace
