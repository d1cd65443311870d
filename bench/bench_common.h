// What the figures of the bench driver share: its options, the rows of the
// table, the driver's loop that moves the pointer and watches the overlay,
// and the start of every program it measures.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window_class_names.h"
#include "bench/bench_target.h"
#include "bench/format.h"
#include "bench/ref_window.h"
#include "bench/verdicts.h"

namespace bench {

// What the program is configured with and how it behaves, as far as the
// figures depend on it.
constexpr double kTickMs = kTimerPeriodMs;

// The shake: the pointer hops every 10 ms to the next of seven points on a
// circle of 150 px. Two samples 40..60 ms apart are then four to six hops
// apart, never on the same point, so every tick triggers; any two points
// lie more than 90 px apart on some axis, far beyond the trigger distance.
// No two points share a row (sin(2 pi k / 7) differs for every k), which
// lets the driver count the overlay's moves (MoveCount). The circle lies
// round the middle of the screen the driver runs on; the parking place is
// far from every point of it, up and to the right.
constexpr int kRadius = 150;
constexpr int kShakePoints = 7;
constexpr double kHopMs = 10;
POINT ShakeCentre();
POINT ParkingPlace();

struct Options {
  std::string quillfinch;
  std::string spin;
  std::string folder;    // the driver's folder: reference programs, work folder
  DWORD xServerPid = 0;  // the Linux process of the X server, when known
  int idleSeconds = 20;  // a round
  int idleRounds = 5;
  int shownSeconds = 6;
  int shownRounds = 9;
  int gridTrials = 16;
  int reactionTrials = 24;
  int warmupCycles = 20;
  int fittedCycles = 300;
  int startupTrials = 40;      // pairs of timed starts
  int startupStepStarts = 10;  // starts of each whose steps are timed
  int callRuns = 5;
  std::string only;  // empty: every figure
  bool verbose = false;
  bool Wants(const char* figure) const;
};

struct Row {
  std::string figure, quillfinch, reference, margin, target, verdict;
  // A figure that does not depend on the machine's load (the exe's size and
  // imports): a miss fails the run.
  bool failsRun = false;
  // A sentence under the table that says how to read the row; a note that
  // several rows share stands once.
  std::string note{};
};

// What the rows whose verdicts rest on a count of calls say under the table.
constexpr const char* kCallsNote =
    "Calls are the read and write system calls that Linux counts for a process (syscr + syscw): under Wine nearly "
    "every platform call that costs anything is such a call to the wineserver or the X server, and the same work "
    "makes the same count in every run where its CPU time scatters with the machine's load, so the count decides "
    "and the CPU stands beside as what a user's CPU meter shows.";

// A line on stderr, so that the table on stdout stays clean.
void Progress(const std::string& text);

std::string WorkFolder(const Options& o);
std::string ReferenceExe(const Options& o, const char* name);
// The INI every Quillfinch under measurement starts with: no first run, and
// trigger distances far below the driver's shake.
std::string IniText();

// Polls every millisecond; the time at which the condition was first seen
// to hold, or a negative value after the time-out.
template <typename Condition>
double WaitUntil(Condition condition, double timeoutMs) {
  const double end = NowMs() + timeoutMs;
  for (;;) {
    const double now = NowMs();
    if (condition()) return now;
    if (now > end) return -1;
    Sleep(1);
  }
}

void Park();

struct ShakeSeen {
  double firstVisibleMs = -1;
  double visibleMs = 0;  // time the window was seen visible
  double lastMs = 0;     // when the loop stopped
};

enum class PointerPath { kShake, kParked };

// The moves of a window that follows the pointer, counted from outside as
// changes of its top edge. A pass of the magnifier (and of the pass floor)
// moves the left edge and then the top edge to the pointer; two passes lie
// more than 10 ms apart, so each finds the pointer on another point of the
// shake, in another row. A poll that falls between a pass's two moves sees
// the left edge moved alone, which counts nothing. A pass that found the
// pointer where the one before had (a hop the busy driver made late) moves
// nothing and is not counted.
struct MoveCount {
  bool known = false;
  LONG top = 0;
  long moves = 0;
  // The loop's end waits for the first move seen at or after its end time,
  // so that what is read right after it ends falls between two passes, as
  // a reading before the next loop does.
  bool endAtMove = false;
};

// The driver's loop: every millisecond it asks whether the window is
// visible, every 10 ms it sets the pointer, round the circle (as if the
// shake had begun at startMs) or onto the parking place, until endMs, or
// until the window is first seen when stopWhenVisible. The pointer then
// stays where it is. With the pointer parked it is the same traffic
// without a shake. Given a count, every poll also reads the window's place
// and counts its moves there (and may end at a move: MoveCount::endAtMove;
// at the latest 500 ms after endMs).
ShakeSeen DriveLoop(HWND window, double startMs, double endMs, bool stopWhenVisible,
                    PointerPath path = PointerPath::kShake, MoveCount* moves = nullptr);

// The next moment whose phase within a tick period is phaseMs.
double NextAtPhase(double phaseMs, double notBeforeMs);

// Brings the shake level to 0 with the anchor on the parking place.
void SettleAtPark(HWND overlay);

// Quillfinch, started with its INI beside it, and its overlay; null when it
// did not come up.
std::unique_ptr<Target> StartQuillfinch(const std::string& exe, const Options& o, const std::string& folderName,
                                        HWND* overlay);
// A reference program of the driver's folder, up once its window is there.
std::unique_ptr<Target> StartReference(const Options& o, const char* exeName, const std::string& folderName);

// Where the calls beside a program's are read: the wineserver, which serves
// the driver too, and the driver itself, whose requests are taken off the
// wineserver's. Empty where they cannot be found (Windows).
struct CountedFolders {
  std::string server, driver;
};
CountedFolders FindCountedFolders();

// The calls so far of a program, the driver and the wineserver, read in
// nesting order at the two ends of a stretch (before: the program, the
// driver, the wineserver; after: back out), so that each count's stretch
// lies inside those read around it and the driver's holds all its requests
// within the wineserver's. CallsBetween (verdicts.h) gives the stretch's.
Calls ReadCallsBefore(Target& program, const CountedFolders& folders);
Calls ReadCallsAfter(Target& program, const CountedFolders& folders);

// The CPU of a process over a stretch of time, as a share of one core in
// percent; negative when it cannot be read.
double SharePercent(const CpuReading& before, const CpuReading& after, double wallMs);

// The Linux process folder of the X server (Z:\proc\<pid>), empty when the
// driver was not told its process.
std::string XServerProcFolder(const Options& o);

}  // namespace bench
