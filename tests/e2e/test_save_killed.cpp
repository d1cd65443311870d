// A 确定 cut short by a kill, as a crash, End task, a forced shutdown or a
// power cut would cut it: the program is killed (kill -9 of its own
// process, from the bench's Linux side) at the first file-system event in
// its folder during the save, then at the second, and so on to the last
// event of a save. After each kill the INI is the old file byte for byte or
// the whole new one, and the next start leaves no file of the save behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/bench_requests.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/soak_support.h"

namespace {

// More than any save takes: a bound on the loop, should the kill never land.
constexpr int kMostEvents = 80;

class KilledSaveE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::BenchAnswers()) GTEST_SKIP() << "needs a test bench that watches the folder and kills (tools/testbench)";
    e2e::DeleteRunValue();
  }
  void TearDown() override { e2e::DeleteRunValue(); }
};

TEST_F(KilledSaveE2E, AKillAtEachEventOfASaveLeavesTheOldIniOrTheWholeNewOne) {
  e2e::ProgramUnderTest program(e2e::TestFolderName());
  const std::string before = test_support::HandEditedIni();
  const std::vector<std::string> theProgramAlone = {"Quillfinch.exe", "Quillfinch.ini"};
  int kills = 0;
  int events = 0;
  for (int k = 1;; ++k) {
    ASSERT_LE(k, kMostEvents) << "the kill never came after the save";
    SCOPED_TRACE("killed at event " + std::to_string(k));
    HWND overlay = soak::StartAndWaitUntilRunning(program, before);
    ASSERT_NE(overlay, nullptr);
    // Whatever the last kill left of the save, the start has removed.
    EXPECT_EQ(e2e::FolderEntries(program.Folder()), theProgramAlone);

    HWND settings = e2e::OpenSettingsByCommand(program, overlay);
    ASSERT_NE(settings, nullptr);
    const std::vector<HWND> sliders = e2e::VisibleSliders(settings);
    ASSERT_EQ(sliders.size(), 2u);
    const int x = e2e::PageSlider(sliders[0], 1);
    e2e::FolderWatch watch(program.Folder(), k, "Quillfinch.exe");
    ASSERT_TRUE(watch.Standing()) << watch.Why();
    ASSERT_TRUE(PostMessageA(e2e::ChildOf(settings, "Button", "确定"), BM_CLICK, 0, 0));
    // The kill, or the end of the save, when it had fewer than k events.
    ASSERT_TRUE(e2e::WaitFor([&] { return !program.Running() || !IsWindow(settings); }));
    ASSERT_TRUE(watch.Finish()) << watch.Why();

    const std::string after = e2e::ReadFileBytes(program.IniPath());
    const bool old = after == before;
    const bool whole = e2e::NonBlankLines(after) == test_support::HandEditedLinesAfterASave(0, x);
    EXPECT_TRUE(old || whole) << "the INI after a kill at event " << k << " of " << watch.Events() << ": "
                              << after.size() << " bytes, neither the old file nor the whole new one";
    if (watch.KilledAt() == 0) {
      // Past the save's last event: it ran to its end.
      EXPECT_TRUE(whole) << "the save that was not killed did not write the INI";
      ASSERT_NO_FATAL_FAILURE(soak::CloseAndExpectCleanEnd(program, overlay));
      events = watch.Events();
      break;
    }
    ++kills;
    DWORD code = 0;
    ASSERT_TRUE(program.WaitForExit(&code)) << "killed, but still running";
  }
  EXPECT_EQ(e2e::FolderEntries(program.Folder()), theProgramAlone);
  EXPECT_GT(kills, 2) << "a save of " << events << " events";
  std::cout << "[          ] killed at each of " << kills << " events of a save of " << events << "\n";
}

}  // namespace
