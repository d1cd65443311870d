// Start-up with a configuration file the program cannot use: a directory of
// that name, garbage bytes, a 100 KB line, keys outside any section,
// duplicated keys. Each time the program starts, shows nothing, shakes with
// the screen defaults (a stroke shorter than width / 8 does nothing, a longer
// one shows the magnifier), leaves the file as it was and ends normally.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/tray_support.h"

namespace {

std::string Describe(HWND window) { return e2e::ClassNameOf(window) + " \"" + e2e::WindowText(window) + "\""; }

// Visible windows of the process of the kinds it can show besides the
// overlay (which the magnifier shows on purpose): a message box, the
// settings window, a pop-up menu. Asked by class, so fit for every poll.
std::vector<std::string> WindowsShown(DWORD pid) {
  std::vector<std::string> shown;
  for (const char* kind : {"#32770", kSettingsWindowClass, "#32768"}) {
    for (HWND window : e2e::TopLevelWindowsOf(pid, kind)) {
      if (IsWindowVisible(window)) shown.push_back(Describe(window));
    }
  }
  return shown;
}

// Every visible top-level window of the process but the overlay, whatever
// its kind: one walk over the desktop's windows.
std::vector<std::string> AnyWindowsShown(DWORD pid, HWND overlay) {
  std::vector<std::string> shown;
  for (HWND window : e2e::AllTopLevelWindowsOf(pid)) {
    if (window != overlay && IsWindowVisible(window)) shown.push_back(Describe(window));
  }
  return shown;
}

// Bytes that no INI reader can make sense of: control characters, NULs,
// stray brackets and equals signs, GBK lead bytes without their trail.
std::string GarbageBytes(std::size_t size) {
  std::string bytes;
  uint32_t state = 0x2545F491u;
  while (bytes.size() < size) {
    state = state * 1664525u + 1013904223u;
    const char c = static_cast<char>(state >> 24);
    bytes += c;
    if ((state & 0x3F) == 0) bytes += (state & 0x40) ? "[=" : "\r\n=\xA3";
  }
  return bytes;
}

// A line of 100 KB without a digit: letters, blanks and two-byte characters.
std::string HundredKilobyteValue() {
  std::string value;
  while (value.size() < 100 * 1024) value += "abc \xA3\xC1\xB9\xE2 xyz";
  return value;
}

struct BrokenIni {
  const char* name;
  bool directory;  // a directory named like the file instead of a file
  std::string bytes;
};

void PrintTo(const BrokenIni& ini, std::ostream* out) { *out << ini.name; }

const BrokenIni kBrokenInis[] = {
    {"Directory", true, ""},
    {"GarbageBytes", false, GarbageBytes(4096)},
    {"HundredKilobyteLine", false,
     "[Setting]\r\nAutoStart=" + HundredKilobyteValue() + "\r\nXTriggerDistance=" + HundredKilobyteValue() +
         "\r\nYTriggerDistance=\r\n"},
    // Keys before any section belong to none; AutoStart=1 there registers nothing.
    {"NoSection", false, "AutoStart=1\r\nXTriggerDistance=50\r\nYTriggerDistance=40\r\n"},
    // The first of two equal keys counts, as the profile functions read it.
    {"DuplicatedKeys", false,
     "[Setting]\r\nAutoStart=0\r\nAutoStart=1\r\nXTriggerDistance=\r\nXTriggerDistance=50\r\n"
     "YTriggerDistance=none\r\nYTriggerDistance=40\r\n"},
};

class BrokenIniStart : public ::testing::TestWithParam<BrokenIni> {
 protected:
  void SetUp() override { e2e::DeleteRunValue(); }
  void TearDown() override { e2e::DeleteRunValue(); }

  // Records what the program shows besides the overlay.
  void NoteWindowsShown() {
    for (const std::string& window : WindowsShown(m_program->Pid())) m_shown.push_back(window);
  }

  e2e::ProgramUnderTest* m_program = nullptr;
  HWND m_overlay = nullptr;
  std::vector<std::string> m_shown;
};

TEST_P(BrokenIniStart, RunsOnTheDefaultsAndShowsNothing) {
  const BrokenIni& ini = GetParam();
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  m_program = &program;
  if (ini.directory) {
    ASSERT_TRUE(CreateDirectoryA(program.IniPath().c_str(), nullptr));
  } else {
    ASSERT_TRUE(e2e::WriteFileBytes(program.IniPath(), ini.bytes));
  }
  ASSERT_TRUE(program.Start());
  m_overlay = program.WaitForOverlay();
  ASSERT_NE(m_overlay, nullptr);
  // The icon is added after the first-run window would have closed: once it
  // is there, start-up has gone past every point that could show something.
  ASSERT_TRUE(e2e::WaitFor([&] {
    NoteWindowsShown();
    return e2e::TrayIconShown(m_overlay) || !program.Running();
  }));
  ASSERT_TRUE(program.Running()) << "the program ended during start-up";
  ASSERT_TRUE(e2e::TrayIconShown(m_overlay));

  // Strokes along x only, around the screen centre.
  const int defaultX = e2e::DefaultXTrigger();
  const int centre = e2e::ScreenCentre().x;
  const int y = e2e::ScreenCentre().y;
  constexpr DWORD kStrokeMs = 20;

  // Within 0.8 of the default distance of each other: after the very first
  // sample (measured from 0, 0) no sample triggers, so the level never nears
  // the sensitivity. A distance read as 50 or 40 from the file would show it.
  const int narrow = defaultX * 8 / 10;
  e2e::Shaker narrowShake({{centre, y},
                           {centre + narrow / 2, y},
                           {centre + narrow, y},
                           {centre + narrow / 4, y},
                           {centre + narrow * 3 / 4, y}},
                          kStrokeMs);
  bool shownWhileNarrow = false;
  narrowShake.ShakeUntil([&] {
    NoteWindowsShown();
    shownWhileNarrow = shownWhileNarrow || IsWindowVisible(m_overlay);
    return narrowShake.Strokes() >= 120;
  });
  EXPECT_FALSE(shownWhileNarrow) << "strokes shorter than width / 8 showed the magnifier";

  // Seven points, 1.1 default distances apart, walked in a circle: every
  // tick that sees a new point triggers.
  e2e::Shaker wideShake(e2e::PlacesInARow({centre, y}, defaultX * 11 / 10), kStrokeMs);
  EXPECT_TRUE(wideShake.ShakeUntil([&] {
    NoteWindowsShown();
    return IsWindowVisible(m_overlay) != FALSE;
  })) << "strokes longer than width / 8 did not show the magnifier";
  // A still pointer lets the level fall and the worker hide the overlay.
  EXPECT_TRUE(e2e::WaitFor([&] { return !IsWindowVisible(m_overlay); }));

  for (const std::string& window : AnyWindowsShown(program.Pid(), m_overlay)) m_shown.push_back(window);
  EXPECT_TRUE(m_shown.empty()) << "shown: " << m_shown.front();
  EXPECT_TRUE(program.Running());
  const e2e::RunValue run = e2e::ReadRunValue();
  EXPECT_FALSE(run.present) << "registered for autostart: " << run.data;

  ASSERT_TRUE(PostMessageA(m_overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);

  // Nothing was written over the file, nor into the directory.
  if (ini.directory) {
    const DWORD attributes = GetFileAttributesA(program.IniPath().c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((program.IniPath() + "\\*").c_str(), &found);
    std::vector<std::string> entries;
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") entries.push_back(name);
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    EXPECT_TRUE(entries.empty()) << "written into the directory: " << entries.front();
  } else {
    EXPECT_TRUE(e2e::ReadFileBytes(program.IniPath()) == ini.bytes) << "the file was changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenIniStart, ::testing::ValuesIn(kBrokenInis),
                         [](const ::testing::TestParamInfo<BrokenIni>& info) { return std::string(info.param.name); });

}  // namespace
