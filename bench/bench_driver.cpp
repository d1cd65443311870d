// The bench driver: starts Quillfinch and the reference programs in the
// desktop it runs in, shakes the pointer, watches the overlay and the
// notification area from outside, and prints one table of what the program
// costs and how fast it answers, each figure beside its reference.
//
//   bench_driver.exe --quillfinch <exe> --spin <exe> [--quick] [--verbose] [--only <figures>]
//
// The reference programs (ref_timer.exe, ref_timer_cursor.exe, ref_tray.exe)
// are taken from the driver's own folder. --quick shortens every phase, for
// trying the bench out; its figures are rougher. --only takes a comma list
// of idle, shown, reaction, startup, footprint, calls; --verbose tells the
// single trials.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/ref_window.h"
#include "bench/tick_fit.h"
#include "tests/e2e/driver.h"

namespace {

using bench::Edge;
using bench::NowMs;
using bench::Target;

// What the program is configured with and how it behaves, as far as the
// figures depend on it.
constexpr const char* kOverlayClass = "QuillfinchOverlay";
constexpr double kTickMs = 50;
constexpr int kSensitivity = 5;
constexpr int kTriggerDistance = 40;

// The shake: the pointer hops every 10 ms to the next of seven points on a
// circle of 150 px. Two samples 40..60 ms apart are then four to six hops
// apart, never on the same point, so every tick triggers; any two points
// lie more than 90 px apart on some axis, far beyond the trigger distance.
// The parking place is far from every point of the circle.
constexpr int kCentreX = 960;
constexpr int kCentreY = 540;
constexpr int kRadius = 150;
constexpr int kShakePoints = 7;
constexpr double kHopMs = 10;
constexpr int kParkX = 1500;
constexpr int kParkY = 300;

struct Options {
  std::string quillfinch;
  std::string spin;
  std::string folder;  // the driver's folder: reference programs, work folder
  int idleSeconds = 60;
  int shownSeconds = 10;
  int gridTrials = 16;
  int reactionTrials = 24;
  int cycles = 100;
  int startupTrials = 20;
  std::string only;  // empty: every figure
  bool verbose = false;
  bool Wants(const char* figure) const {
    return only.empty() || ("," + only + ",").find(std::string(",") + figure + ",") != std::string::npos;
  }
};

std::string Format(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  return buf;
}

void Progress(const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  std::fflush(stderr);
}

std::string WorkFolder(const Options& o) { return o.folder + "\\bench-work"; }
std::string ReferenceExe(const Options& o, const char* name) { return o.folder + "\\" + name; }

std::string IniText() { return e2e::IniText(0, kTriggerDistance, kTriggerDistance); }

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

void Park() { SetCursorPos(kParkX, kParkY); }

int HopAt(double elapsedMs) { return static_cast<int>(elapsedMs / kHopMs) % kShakePoints; }

void PointerAtHop(int hop) {
  const double angle = 2 * 3.14159265358979 * hop / kShakePoints;
  SetCursorPos(kCentreX + static_cast<int>(std::lround(kRadius * std::cos(angle))),
               kCentreY + static_cast<int>(std::lround(kRadius * std::sin(angle))));
}

struct ShakeSeen {
  double firstVisibleMs = -1;
  double visibleMs = 0;  // time the overlay was seen visible
  double lastMs = 0;     // when the shake stopped
};

// Hops the pointer round the circle (as if it had started at startMs) until
// endMs, or until the overlay is first seen when stopWhenVisible; the pointer
// then stays where it is.
ShakeSeen Shake(HWND overlay, double startMs, double endMs, bool stopWhenVisible) {
  ShakeSeen seen;
  double previous = NowMs();
  int hop = -1;
  for (;;) {
    const double now = NowMs();
    if (now >= endMs) break;
    if (HopAt(now - startMs) != hop) PointerAtHop(hop = HopAt(now - startMs));
    if (IsWindowVisible(overlay)) {
      if (seen.firstVisibleMs < 0) seen.firstVisibleMs = now;
      seen.visibleMs += now - previous;
      if (stopWhenVisible) break;
    }
    previous = now;
    Sleep(1);
  }
  seen.lastMs = NowMs();
  return seen;
}

// The next moment whose phase within a tick period is phaseMs.
double NextAtPhase(double phaseMs, double notBeforeMs) {
  const double base = std::floor(notBeforeMs / kTickMs) * kTickMs + phaseMs;
  return base >= notBeforeMs ? base : base + kTickMs;
}

// Brings the shake level to 0 with the anchor on the parking place: wait
// while the level decays at the pointer's current place (moving now could
// raise it back to the sensitivity), then park, which raises it by one, and
// let it decay again.
void SettleAtPark(HWND overlay) {
  WaitUntil([&] { return !IsWindowVisible(overlay); }, 5000);
  Sleep(static_cast<DWORD>(4 * kTickMs));
  Park();
  Sleep(static_cast<DWORD>(5 * kTickMs));
}

// Quillfinch, started with its INI beside it; null when it did not come up.
std::unique_ptr<Target> StartQuillfinch(const std::string& exe, const Options& o, const std::string& folderName,
                                        HWND* overlay) {
  auto target = std::make_unique<Target>(exe, WorkFolder(o), folderName);
  target->WriteBeside("Quillfinch.ini", IniText());
  if (!target->Start()) return nullptr;
  *overlay = nullptr;
  const bool up = WaitUntil(
                      [&] {
                        *overlay = target->WindowOfClass(kOverlayClass);
                        return *overlay && (GetWindowLongA(*overlay, GWL_EXSTYLE) & WS_EX_LAYERED);
                      },
                      30000) >= 0;
  return up ? std::move(target) : nullptr;
}

std::unique_ptr<Target> StartReference(const Options& o, const char* exeName, const std::string& folderName) {
  auto target = std::make_unique<Target>(ReferenceExe(o, exeName), WorkFolder(o), folderName);
  if (!target->Start()) return nullptr;
  const bool up = WaitUntil([&] { return target->WindowOfClass(bench::kReferenceClass) != nullptr; }, 30000) >= 0;
  return up ? std::move(target) : nullptr;
}

// ---------------------------------------------------------------- the table

struct Row {
  std::string figure, quillfinch, reference, margin, target, verdict;
};

std::string Verdict(bool met, const std::string& missedBy) { return met ? "met" : "missed by " + missedBy; }

const char* kAwaiting = "not measured";

// ---------------------------------------------------------------- idle cost

// The three programs idle side by side over the same minute, so that what
// the machine does meanwhile weighs on all of them alike.
Row MeasureIdle(const Options& o) {
  Row row{Format("Idle CPU, %d s, pointer still", o.idleSeconds), "", "", "", "<= 1.10 x timer + pointer reads", ""};
  Park();
  HWND overlay = nullptr;
  auto floorRef = StartReference(o, "ref_timer.exe", "idle-timer");
  auto cursorRef = StartReference(o, "ref_timer_cursor.exe", "idle-timer-cursor");
  auto program = StartQuillfinch(o.quillfinch, o, "idle-quillfinch", &overlay);
  if (!floorRef || !cursorRef || !program) {
    row.quillfinch = row.verdict = "did not start";
    return row;
  }
  Sleep(3000);  // let start-up's after-effects pass before the minute begins
  Target* targets[] = {floorRef.get(), cursorRef.get(), program.get()};
  bench::CpuReading before[3], after[3];
  for (int i = 0; i < 3; ++i) before[i] = targets[i]->ReadCpu();
  const double start = NowMs();
  Progress(Format("idle: %d s with the pointer still", o.idleSeconds));
  bench::SleepUntil(start + o.idleSeconds * 1000.0);
  for (int i = 0; i < 3; ++i) after[i] = targets[i]->ReadCpu();
  const double wall = NowMs() - start;
  double used[3];
  for (int i = 0; i < 3; ++i) used[i] = bench::CpuBetween(before[i], after[i]);
  if (used[0] < 0 || used[1] < 0 || used[2] < 0) {
    row.quillfinch = row.verdict = "CPU time not readable";
    return row;
  }
  auto share = [&](double ms) { return Format("%.1f ms (%.3f %% of a core)", ms, 100.0 * ms / wall); };
  row.quillfinch = share(used[2]);
  row.reference = "timer only: " + share(used[0]) + "; timer + 2 GetCursorPos per tick: " + share(used[1]);
  if (used[1] > 0) {
    const double ratio = used[2] / used[1];
    row.margin =
        Format("%.2f x timer + pointer reads, %.2f x timer only", ratio, used[0] > 0 ? used[2] / used[0] : 0.0);
    row.verdict = Verdict(ratio <= 1.10, Format("%.0f %%", 100.0 * (ratio - 1.10)));
  } else {
    row.margin = "reference used no measurable CPU";
    row.verdict = "-";
  }
  floorRef->Close(bench::kReferenceClass);
  cursorRef->Close(bench::kReferenceClass);
  program->Close(kOverlayClass);
  return row;
}

// ---------------------------------------------------------------- cost while shown

struct ShownCost {
  double share = -1;       // CPU share of one core, percent
  double visible = 0;      // share of the time the overlay was seen, percent
  double server = -1;      // the wineserver's CPU share meanwhile, percent
  std::string problem;     // why there is no figure
};

ShownCost MeasureShownOnce(const std::string& exe, const Options& o, const std::string& folderName) {
  ShownCost cost;
  Park();
  HWND overlay = nullptr;
  auto program = StartQuillfinch(exe, o, folderName, &overlay);
  if (!program) {
    cost.problem = "did not start";
    return cost;
  }
  Sleep(1000);
  const double start = NowMs();
  if (Shake(overlay, start, start + 5000, true).firstVisibleMs < 0) {
    cost.problem = "overlay never shown";
    return cost;
  }
  // On to level 20 first: near the sensitivity one missed sample hides the
  // overlay, and the figure is about the time it shows.
  Shake(overlay, start, NowMs() + 30 * kTickMs, false);
  // Much of what a Wine process asks for is done in the wineserver, so its
  // share is given beside the program's own.
  const std::string server = bench::WineServerProcFolder();
  const bench::CpuReading server0 = server.empty() ? bench::CpuReading() : bench::ReadLinuxCpu(server);
  const bench::CpuReading cpu0 = program->ReadCpu();
  const double t0 = NowMs();
  const ShakeSeen seen = Shake(overlay, start, t0 + o.shownSeconds * 1000.0, false);
  const bench::CpuReading cpu1 = program->ReadCpu();
  const bench::CpuReading server1 = server.empty() ? bench::CpuReading() : bench::ReadLinuxCpu(server);
  const double used = bench::CpuBetween(cpu0, cpu1);
  if (o.verbose) {
    Progress(Format("  whole process %.0f -> %.0f ms, live threads %.1f -> %.1f ms (%s-> %s)", cpu0.wholeMs,
                    cpu1.wholeMs, cpu0.liveMs, cpu1.liveMs, cpu0.liveThreads.c_str(), cpu1.liveThreads.c_str()));
  }
  const double wall = seen.lastMs - t0;
  if (used < 0) {
    cost.problem = "CPU time not readable";
    return cost;
  }
  cost.share = 100.0 * used / wall;
  const double serverUsed = bench::CpuBetween(server0, server1);
  if (serverUsed >= 0) cost.server = 100.0 * serverUsed / wall;
  cost.visible = 100.0 * seen.visibleMs / wall;
  SettleAtPark(overlay);
  program->Close(kOverlayClass);
  return cost;
}

Row MeasureShown(const Options& o) {
  Row row{Format("CPU while shown, %d s of shaking", o.shownSeconds), "", "", "",
          "<= 5 % of one core, far below spinning", ""};
  Progress("shown: the shipped pause");
  const ShownCost shipped = MeasureShownOnce(o.quillfinch, o, "shown-quillfinch");
  Progress("shown: the spinning pause");
  const ShownCost spinning = MeasureShownOnce(o.spin, o, "shown-spin");
  if (shipped.share < 0) {
    row.quillfinch = shipped.problem;
    row.verdict = kAwaiting;
    return row;
  }
  auto server = [](const ShownCost& c) {
    return c.server < 0 ? std::string() : Format(" (wineserver meanwhile: %.1f %%)", c.server);
  };
  row.quillfinch = Format("%.1f %% of a core%s; overlay seen %.0f %% of the time", shipped.share,
                          server(shipped).c_str(), shipped.visible);
  row.reference = spinning.share < 0 ? "spinning pause: " + spinning.problem
                                     : Format("spinning pause: %.1f %% of a core%s", spinning.share,
                                              server(spinning).c_str());
  if (spinning.share > 0) row.margin = Format("%.3f x spinning", shipped.share / spinning.share);
  row.verdict = Verdict(shipped.share <= 5.0, Format("%.1f points", shipped.share - 5.0));
  return row;
}

// ---------------------------------------------------------------- reaction

// The reaction is timed against the target's own ticks. They cannot be seen
// from outside, but they lie on a fixed grid: first the grid is found from
// circle shakes started at phases spread over one period (tick_fit.h); then
// each trial jumps the pointer between two far points once per period, in
// the middle between two ticks, so that every tick sees a fresh triggering
// sample and the first triggering tick is known. (A pointer moved every
// millisecond made the hide times scatter over more than a tick: Wine feeds
// the X server's motion events back into the position a little late.)
//
// The show comes at the earliest Sensitivity - 1 ticks after the first
// triggering one. From level 20 with the pointer still, each tick lowers the
// level by two, so the eighth tick after the last triggering one takes it
// below the sensitivity: the hide is timed from that tick.
constexpr int kJumpTicks = 26;  // well past level 20
constexpr int kTicksToHideAfterLastTrigger = 8;
constexpr int kJumpLeftX = kCentreX - kRadius;
constexpr int kJumpRightX = kCentreX + kRadius;

bench::GridFit FindTickGrid(HWND overlay, int trials, bool verbose) {
  std::vector<Edge> shows;
  for (int i = 0; i < trials; ++i) {
    const double t0 = NextAtPhase(kTickMs * i / trials, NowMs() + 5);
    bench::SleepUntil(t0);
    const ShakeSeen seen = Shake(overlay, t0, t0 + 3000, true);
    if (seen.firstVisibleMs >= 0) shows.push_back({t0, seen.firstVisibleMs});
    if (verbose) Progress(Format("  grid %2d: shown %6.1f ms after a shake at phase %5.2f ms", i,
                                 seen.firstVisibleMs - t0, std::fmod(t0, kTickMs)));
    SettleAtPark(overlay);
    if (shows.empty() && i >= 2) break;  // the overlay never shows
  }
  bench::GridFit fit;
  fit.uncertaintyMs = -1;
  if (shows.size() >= 3) fit = bench::FitGrid(shows, kTickMs, kSensitivity - 1);
  return fit;
}

struct JumpTrial {
  bool shown = false;
  bool hidden = false;
  double showLateMs = 0;  // after the floor
  double hideLateMs = 0;  // after the tick that lowers the level
};

JumpTrial RunJumpTrial(HWND overlay, const bench::GridFit& grid) {
  JumpTrial trial;
  const double firstTick = bench::TickAtOrAfter(NowMs() + 2 * kTickMs, grid.phaseMs, kTickMs);
  double shown = -1;
  for (int k = 0; k < kJumpTicks; ++k) {
    const double jumpAt = firstTick + (k - 0.5) * kTickMs;
    while (NowMs() < jumpAt) {
      if (shown < 0 && IsWindowVisible(overlay)) shown = NowMs();
      Sleep(1);
    }
    SetCursorPos(k % 2 == 0 ? kJumpLeftX : kJumpRightX, kCentreY);
  }
  const double lastTrigger = firstTick + (kJumpTicks - 1) * kTickMs;
  if (shown < 0) shown = WaitUntil([&] { return IsWindowVisible(overlay) != FALSE; }, kTickMs * 2);
  const double hidden = WaitUntil([&] { return !IsWindowVisible(overlay); }, 5000);
  trial.shown = shown >= 0;
  trial.hidden = trial.shown && hidden >= 0;
  trial.showLateMs = shown - firstTick - (kSensitivity - 1) * kTickMs;
  trial.hideLateMs = hidden - lastTrigger - kTicksToHideAfterLastTrigger * kTickMs;
  SettleAtPark(overlay);
  return trial;
}

void MeasureReaction(const Options& o, std::vector<Row>* rows) {
  Row show{"Reaction: shake to overlay visible", "", "", "", "<= floor + 15 ms", ""};
  Row hide{"Reaction: level lowered to overlay hidden", "", "", "", "<= 1 tick (50 ms)", ""};
  const double floorMs = (kSensitivity - 1) * kTickMs;
  show.reference = Format("floor: %.0f ms = %d ticks after the first triggering tick", floorMs, kSensitivity - 1);
  hide.reference = "floor: the tick that lowers the level below the sensitivity";
  auto finish = [&](const std::string& problem) {
    show.quillfinch = hide.quillfinch = problem;
    show.verdict = hide.verdict = kAwaiting;
    rows->push_back(show);
    rows->push_back(hide);
  };
  Park();
  HWND overlay = nullptr;
  auto program = StartQuillfinch(o.quillfinch, o, "reaction-quillfinch", &overlay);
  if (!program) return finish("did not start");
  SettleAtPark(overlay);
  Progress(Format("reaction: finding the tick grid (%d shakes)", o.gridTrials));
  const bench::GridFit grid = FindTickGrid(overlay, o.gridTrials, o.verbose);
  if (grid.uncertaintyMs < 0) return finish("overlay never shown");
  Progress(Format("reaction: %d trials, ticks at phase %.1f ms (+-%.1f)", o.reactionTrials, grid.phaseMs,
                  grid.uncertaintyMs));
  std::vector<double> showLate, hideLate;
  int notShown = 0, notHidden = 0;
  for (int i = 0; i < o.reactionTrials; ++i) {
    const JumpTrial trial = RunJumpTrial(overlay, grid);
    if (trial.shown) {
      showLate.push_back(trial.showLateMs);
    } else {
      ++notShown;
    }
    if (trial.hidden) {
      hideLate.push_back(trial.hideLateMs);
    } else {
      ++notHidden;
    }
    if (o.verbose) Progress(Format("  trial %2d: shown %+.1f ms after the floor, hidden %+.1f ms after its tick", i,
                                   trial.showLateMs, trial.hideLateMs));
  }
  program->Close(kOverlayClass);
  if (showLate.empty()) return finish("overlay never shown in the timed trials");

  const double showMedian = bench::Median(showLate);
  const double showWorst = *std::max_element(showLate.begin(), showLate.end());
  show.quillfinch = Format("%.1f ms = %.2f ticks after the first triggering tick (median of %zu; worst %.1f ms)",
                           floorMs + showMedian, (floorMs + showMedian) / kTickMs, showLate.size(),
                           floorMs + showWorst);
  show.margin = Format("%+.1f ms median, %+.1f ms worst (ticks located to +-%.1f ms%s)", showMedian, showWorst,
                       grid.uncertaintyMs, notShown ? Format("; %d not shown", notShown).c_str() : "");
  show.verdict = Verdict(showMedian <= 15.0, Format("%.1f ms", showMedian - 15.0));
  if (hideLate.empty()) {
    hide.quillfinch = "never hidden";
    hide.verdict = "missed";
  } else {
    const double hideMedian = bench::Median(hideLate);
    const double hideWorst = *std::max_element(hideLate.begin(), hideLate.end());
    hide.quillfinch = Format("%.1f ms after that tick (median of %zu; worst %.1f ms)", hideMedian, hideLate.size(),
                             hideWorst);
    hide.margin = Format("%.2f ticks worst%s", hideWorst / kTickMs,
                         notHidden ? Format("; %d not hidden", notHidden).c_str() : "");
    hide.verdict = Verdict(hideMedian <= kTickMs, Format("%.1f ms", hideMedian - kTickMs));
  }
  rows->push_back(show);
  rows->push_back(hide);
}

// ---------------------------------------------------------------- start-up

// The tray's own windows: under Wine, explorer creates one top-level tooltip
// window per notification icon as it is added, which makes the icon's arrival
// visible from outside, the same way for every program.
std::vector<HWND> ShellTooltips() {
  // The taskbar's process; under Wine, explorer also owns the desktop window
  // (and its taskbar window is not always there to be found).
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  DWORD shellPid = 0;
  GetWindowThreadProcessId(tray ? tray : GetDesktopWindow(), &shellPid);
  return e2e::TopLevelWindowsOf(shellPid, "tooltips_class32");
}

bool HasNewWindow(const std::vector<HWND>& before) {
  for (HWND w : ShellTooltips()) {
    bool old = false;
    for (HWND b : before) old = old || b == w;
    if (!old) return true;
  }
  return false;
}

// Process start (just before CreateProcess) to the icon's arrival; negative
// when no icon came.
double TimeToTrayIcon(Target* target, const char* windowClass, bool writeIni, bool verbose) {
  if (writeIni) target->WriteBeside("Quillfinch.ini", IniText());
  const std::vector<HWND> before = ShellTooltips();
  const double start = NowMs();
  if (!target->Start()) return -1;
  const double seen = WaitUntil([&] { return HasNewWindow(before); }, 15000);
  // Up before it is closed: a window of the class exists.
  const double up = WaitUntil([&] { return target->WindowOfClass(windowClass) != nullptr; }, 15000);
  // The icon goes with WM_CLOSE; the shell keeps the tooltip window, so the
  // next start is told by a window that was not there before it.
  const bool closed = target->Close(windowClass);
  if (verbose) {
    Progress(Format("  %s: icon %.0f ms, window %.0f ms after the start; %s %.0f ms later", windowClass, seen - start,
                    up - start, closed ? "closed" : "ended by force", NowMs() - start));
  }
  return seen < 0 ? -1 : seen - start;
}

Row MeasureStartup(const Options& o) {
  Row row{"Start-up: process start to tray icon", "", "", "", "<= 1.2 x bare tray program", ""};
  Target program(o.quillfinch, WorkFolder(o), "startup-quillfinch");
  Target reference(ReferenceExe(o, "ref_tray.exe"), WorkFolder(o), "startup-tray");
  Progress(Format("start-up: %d starts of each", o.startupTrials));
  // One start of each first, untimed, so neither pays for a cold file cache.
  TimeToTrayIcon(&reference, bench::kReferenceClass, false, o.verbose);
  TimeToTrayIcon(&program, kOverlayClass, true, o.verbose);
  std::vector<double> mine, theirs;
  for (int i = 0; i < o.startupTrials; ++i) {
    // Alternate the order, so that neither always runs right after the other.
    const bool programFirst = i % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == programFirst) {
        const double t = TimeToTrayIcon(&program, kOverlayClass, true, o.verbose);
        if (t >= 0) mine.push_back(t);
      } else {
        const double t = TimeToTrayIcon(&reference, bench::kReferenceClass, false, o.verbose);
        if (t >= 0) theirs.push_back(t);
      }
    }
  }
  if (theirs.empty()) {
    row.quillfinch = "the reference's icon was not seen";
    row.verdict = kAwaiting;
    return row;
  }
  row.reference = Format("bare tray program: %.0f ms (median of %zu)", bench::Median(theirs), theirs.size());
  if (mine.empty()) {
    row.quillfinch = "no tray icon seen";
    row.verdict = kAwaiting;
    return row;
  }
  const double ratio = bench::Median(mine) / bench::Median(theirs);
  row.quillfinch = Format("%.0f ms (median of %zu; fastest %.0f ms)", bench::Median(mine), mine.size(),
                          *std::min_element(mine.begin(), mine.end()));
  row.margin = Format("%.2f x", ratio);
  row.verdict = Verdict(ratio <= 1.2, Format("%.0f %%", 100.0 * (ratio - 1.2)));
  return row;
}

// ---------------------------------------------------------------- footprint

std::string ImportsOf(const std::string& exe, bool* allFromSystem) {
  *allFromSystem = true;
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) {
    *allFromSystem = false;
    return "exe not readable";
  }
  char systemFolder[MAX_PATH] = {};
  GetSystemDirectoryA(systemFolder, sizeof(systemFolder));
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::string list;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       dir.VirtualAddress && d->Name; ++d) {
    const std::string name = reinterpret_cast<const char*>(base + d->Name);
    // A DLL that Windows ships sits in its system folder.
    const std::string inSystem = std::string(systemFolder) + "\\" + name;
    const bool system = GetFileAttributesA(inSystem.c_str()) != INVALID_FILE_ATTRIBUTES;
    *allFromSystem = *allFromSystem && system;
    list += (list.empty() ? "" : ", ") + name + (system ? "" : " (not a system DLL)");
  }
  FreeLibrary(module);
  return list;
}

void MeasureFootprint(const Options& o, std::vector<Row>* rows) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  GetFileAttributesExA(o.quillfinch.c_str(), GetFileExInfoStandard, &info);
  const double kib = info.nFileSizeLow / 1024.0;
  rows->push_back({"Exe size", Format("%.0f KiB (%lu bytes)", kib, info.nFileSizeLow), "", "", "<= 512 KiB",
                   Verdict(kib <= 512, Format("%.0f KiB", kib - 512))});
  bool system = false;
  const std::string imports = ImportsOf(o.quillfinch, &system);
  rows->push_back({"Imports", imports, "", "", "only DLLs Windows ships", system ? "met" : "missed"});

  Row memory{Format("Peak working set over %d show/hide cycles", o.cycles), "", "", "", "no growth", ""};
  Park();
  HWND overlay = nullptr;
  auto program = StartQuillfinch(o.quillfinch, o, "footprint-quillfinch", &overlay);
  if (!program) {
    memory.quillfinch = "did not start";
    rows->push_back(memory);
    return;
  }
  SettleAtPark(overlay);
  Progress(Format("footprint: %d show/hide cycles", o.cycles));
  // After the tenth cycle as well: growth that stops by then is the heap
  // settling, growth that goes on is a leak.
  constexpr int kSettledCycle = 10;
  bench::MemoryFigures first, settled, last;
  int shown = 0;
  for (int i = 0; i < o.cycles; ++i) {
    const double t0 = NowMs();
    if (Shake(overlay, t0, t0 + 3000, true).firstVisibleMs >= 0) ++shown;
    WaitUntil([&] { return !IsWindowVisible(overlay); }, 5000);
    Sleep(static_cast<DWORD>(4 * kTickMs));  // level back to 0 before the next shake
    if (i == 0) first = program->Memory();
    if (i + 1 == kSettledCycle) settled = program->Memory();
    if (o.verbose && (i + 1) % 50 == 0) {
      const bench::MemoryFigures now = program->Memory();
      Progress(Format("  after %d cycles: peak %.0f KiB, now %.0f KiB", i + 1, now.peakKiB, now.currentKiB));
    }
    if (shown == 0 && i >= 2) break;  // the overlay never shows: no cycles to count
  }
  last = program->Memory();
  program->Close(kOverlayClass);
  if (shown == 0) {
    memory.quillfinch = "overlay never shown";
    memory.verdict = kAwaiting;
  } else if (first.peakKiB < 0) {
    memory.quillfinch = "working set not readable";
    memory.verdict = "-";
  } else {
    const double growth = last.peakKiB - first.peakKiB;
    memory.quillfinch = Format("after the first: %.0f KiB; after %d: %.0f KiB (working set %.0f KiB, then %.0f KiB)",
                               first.peakKiB, shown, last.peakKiB, first.currentKiB, last.currentKiB);
    memory.margin = Format("%+.0f KiB", growth);
    // The first cycles touch pages that every later cycle reuses (the
    // worker's stack, the drawing paths); a leak goes on growing after them.
    // Within 1 % counts as flat: a page or two moves with the allocator.
    const bool flat = growth <= 0.01 * first.peakKiB;
    if (o.cycles > 2 * kSettledCycle && settled.peakKiB >= 0) {
      const double later = last.peakKiB - settled.peakKiB;
      memory.margin += Format(", of which %+.0f KiB after the %dth cycle", later, kSettledCycle);
      const bool settles = later <= 0.01 * first.peakKiB;
      memory.verdict = flat ? "met" : settles ? Format("met from the %dth cycle on; the first ones add %.0f KiB",
                                                       kSettledCycle, settled.peakKiB - first.peakKiB)
                                              : Format("missed: %+.0f KiB after the %dth cycle", later, kSettledCycle);
    } else {
      memory.verdict = Verdict(flat, Format("%.0f KiB", growth));
    }
  }
  rows->push_back(memory);
}

// ---------------------------------------------------------------- call costs

// What each platform call of a tick and of a magnifier pass costs here,
// timed in the driver's own process on a window made like the overlay: the
// bill of a pass is then its count of calls times these. Under Wine much of
// a call's cost is in the wineserver, shown beside the caller's own.
struct CallCost {
  const char* name;
  double wallUs, ownCpuUs, serverCpuUs;
};

double OwnCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  ULARGE_INTEGER k, u;
  k.LowPart = kernel.dwLowDateTime;
  k.HighPart = kernel.dwHighDateTime;
  u.LowPart = user.dwLowDateTime;
  u.HighPart = user.dwHighDateTime;
  return static_cast<double>(k.QuadPart + u.QuadPart) / 10000.0;
}

template <typename Call>
CallCost TimeCall(const char* name, int count, const std::string& server, Call call) {
  const bench::CpuReading server0 = server.empty() ? bench::CpuReading() : bench::ReadLinuxCpu(server);
  const double cpu0 = OwnCpuMs();
  const double t0 = NowMs();
  for (int i = 0; i < count; ++i) call(i);
  const double wall = NowMs() - t0;
  const double cpu = OwnCpuMs() - cpu0;
  const bench::CpuReading server1 = server.empty() ? bench::CpuReading() : bench::ReadLinuxCpu(server);
  const double serverMs = bench::CpuBetween(server0, server1);
  return {name, 1000.0 * wall / count, 1000.0 * cpu / count, serverMs < 0 ? -1 : 1000.0 * serverMs / count};
}

DWORD WINAPI EmptyThread(LPVOID) { return 0; }

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<CallCost> MeasureCallCosts() {
  constexpr int kCalls = 2000;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ProbeWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QuillfinchBenchProbe";
  wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP, 100, 100, 256, 256,
                                nullptr, nullptr, wc.hInstance, nullptr);
  HWND canvas = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 256, 256, window, nullptr,
                                wc.hInstance, nullptr);
  SetWindowLongA(window, GWL_EXSTYLE, WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, RGB(255, 0, 255), 255, LWA_COLORKEY);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  const std::string server = bench::WineServerProcFolder();
  std::vector<CallCost> costs;
  POINT p{};
  RECT r{};
  CURSORINFO info{};
  costs.push_back(TimeCall("GetCursorPos", kCalls, server, [&](int) { GetCursorPos(&p); }));
  costs.push_back(TimeCall("GetCursorInfo", kCalls, server, [&](int) {
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
  }));
  costs.push_back(TimeCall("GetWindowRect", kCalls, server, [&](int) { GetWindowRect(window, &r); }));
  costs.push_back(TimeCall("MoveWindow, same place", kCalls, server,
                           [&](int) { MoveWindow(window, 100, 100, 256, 256, TRUE); }));
  costs.push_back(TimeCall("MoveWindow, one pixel on", kCalls, server,
                           [&](int i) { MoveWindow(window, 100 + i % 2, 100, 256, 256, TRUE); }));
  costs.push_back(TimeCall("GetDC + PatBlt 256 x 256 + ReleaseDC", kCalls, server, [&](int) {
    HDC dc = GetDC(canvas);
    PatBlt(dc, 0, 0, 256, 256, PATCOPY);
    ReleaseDC(canvas, dc);
  }));
  MSG msg;
  costs.push_back(TimeCall("PeekMessageA, empty queue", kCalls, server,
                           [&](int) { PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); }));
  costs.push_back(TimeCall("GetTickCount", kCalls, server, [&](int) { GetTickCount(); }));
  costs.push_back(TimeCall("ShowWindow hide + show", kCalls / 10, server, [&](int) {
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }));
  costs.push_back(TimeCall("CreateThread + CloseHandle, thread ends at once", kCalls / 10, server, [&](int) {
    HANDLE thread = CreateThread(nullptr, 0, EmptyThread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }));
  DestroyWindow(window);
  return costs;
}

void PrintCallCosts(const std::vector<CallCost>& costs) {
  std::printf("\nWhat one call costs here (the driver's own process, on a window made like the overlay):\n\n");
  std::printf("| Call | Wall time | CPU of the caller | CPU of the wineserver |\n|---|---|---|---|\n");
  for (const CallCost& c : costs) {
    std::printf("| %s | %.1f us | %.1f us | %s |\n", c.name, c.wallUs, c.ownCpuUs,
                c.serverCpuUs < 0 ? "-" : Format("%.1f us", c.serverCpuUs).c_str());
  }
  // The bills: a shake tick reads the pointer twice; a magnifier pass that
  // does not redraw reads the cursor once and the pointer twice, and moves
  // the window twice (each move after a GetWindowRect).
  auto find = [&](const char* name) {
    for (const CallCost& c : costs) {
      if (std::strcmp(c.name, name) == 0) return c;
    }
    return CallCost{name, 0, 0, 0};
  };
  const CallCost pointer = find("GetCursorPos"), cursor = find("GetCursorInfo"), rect = find("GetWindowRect"),
                 move = find("MoveWindow, one pixel on");
  std::printf("\nA shake tick's calls (2 x GetCursorPos): %.0f us of the caller's CPU, %.0f us of the wineserver's.\n",
              2 * pointer.ownCpuUs, 2 * pointer.serverCpuUs);
  const double passWall = cursor.wallUs + 2 * pointer.wallUs + 2 * rect.wallUs + 2 * move.wallUs;
  const double passCpu = cursor.ownCpuUs + 2 * pointer.ownCpuUs + 2 * rect.ownCpuUs + 2 * move.ownCpuUs;
  std::printf("A magnifier pass without a redraw (GetCursorInfo, 2 x GetCursorPos, 2 x GetWindowRect, 2 x MoveWindow): "
              "%.0f us wall, %.0f us of the caller's CPU; with a 10 ms pause between passes that is %.1f %% of a "
              "core.\n",
              passWall, passCpu, 100.0 * passCpu / (passWall + 10000.0));
}

// ---------------------------------------------------------------- main

void PrintTable(const std::vector<Row>& rows) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::string wine = bench::WineVersion();
  std::printf("Measured %04u-%02u-%02u %02u:%02u, %lu cores, %s.\n\n", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, system.dwNumberOfProcessors, wine.empty() ? "Windows" : wine.c_str());
  std::printf("| Figure | Quillfinch | Reference | Margin | Target | Verdict |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.quillfinch.c_str(),
                r.reference.c_str(), r.margin.c_str(), r.target.c_str(), r.verdict.c_str());
  }
  std::fflush(stdout);
}

constexpr const char* kUsage =
    "usage: bench_driver --quillfinch <exe> --spin <exe> [--quick] [--verbose]\n"
    "                    [--only idle,shown,reaction,startup,footprint,calls] [--cycles <show/hide cycles>]\n";

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 2] = {};
  GetFullPathNameA(path.c_str(), sizeof(buf), buf, nullptr);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quillfinch" && i + 1 < argc) {
      o.quillfinch = FullPath(argv[++i]);
    } else if (arg == "--spin" && i + 1 < argc) {
      o.spin = FullPath(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (arg == "--cycles" && i + 1 < argc) {
      o.cycles = std::atoi(argv[++i]);
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--quick") {
      o.idleSeconds = 10;
      o.shownSeconds = 3;
      o.gridTrials = 8;
      o.reactionTrials = 8;
      o.cycles = 10;
      o.startupTrials = 3;
    } else {
          std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (o.quillfinch.empty() || o.spin.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  char self[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
  o.folder = self;
  o.folder = o.folder.substr(0, o.folder.find_last_of('\\'));

  // The pointer is still through every idle figure; after a fresh desktop
  // start the position is only known once it has been set.
  Park();
  std::vector<Row> rows;
  if (o.Wants("idle")) rows.push_back(MeasureIdle(o));
  if (o.Wants("shown")) rows.push_back(MeasureShown(o));
  if (o.Wants("reaction")) MeasureReaction(o, &rows);
  if (o.Wants("startup")) rows.push_back(MeasureStartup(o));
  if (o.Wants("footprint")) MeasureFootprint(o, &rows);
  std::vector<CallCost> costs;
  if (o.Wants("calls")) costs = MeasureCallCosts();
  PrintTable(rows);
  if (!costs.empty()) PrintCallCosts(costs);
  return 0;
}
