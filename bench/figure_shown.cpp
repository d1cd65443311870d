// Cost while the overlay shows. Under Wine a window move costs the
// wineserver about as much as the caller, so what showing costs is the
// program's own CPU plus the wineserver's. Both also run while the overlay
// is hidden (the shake timer; the driver's own polling and pointer moves),
// so each program is first measured for the same time hidden, with the
// same driver loop and the pointer parked, and that is taken off. The X
// server's share, taken the same way, is given beside.
//
// Measured so: Quillfinch; ref_pass.exe, the floor of the design (the calls
// of a pass and an ideal wait); and Quillfinch built with the pause as a
// busy poll, what a polling pause costs. Quillfinch and the floor are
// measured in turn, several rounds; the run with the median total stands
// for each, so that its parts add up to its total.
#include <algorithm>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"

namespace bench {

namespace {

// Shares of one core in percent over one stretch; negative: not read.
struct Shares {
  double program = -1, server = -1, xServer = -1;
};

struct Watched {
  Target* program;
  std::string server;   // the wineserver's proc folder; empty when there is none
  std::string xServer;  // the X server's; empty when it is not known
};

struct Readings {
  CpuReading program, server, xServer;
};

Readings Read(const Watched& w) {
  Readings r;
  r.program = w.program->ReadCpu();
  if (!w.server.empty()) r.server = ReadLinuxCpu(w.server);
  if (!w.xServer.empty()) r.xServer = ReadLinuxCpu(w.xServer);
  return r;
}

Shares Between(const Readings& a, const Readings& b, double wallMs) {
  return {SharePercent(a.program, b.program, wallMs), SharePercent(a.server, b.server, wallMs),
          SharePercent(a.xServer, b.xServer, wallMs)};
}

double Less(double shown, double hidden) { return shown < 0 || hidden < 0 ? -1 : shown - hidden; }

// One program: its stretch hidden and its stretch shown.
struct ShownRun {
  Shares hidden, shown;
  double visiblePercent = 0;
  double passesPerSecond = -1;  // counted by the pass floor only
  std::string problem;          // why there is no figure
  double Program() const { return Less(shown.program, hidden.program); }
  double Server() const { return std::max(0.0, Less(shown.server, hidden.server)); }  // none on Windows
  double XServer() const { return Less(shown.xServer, hidden.xServer); }
  double Total() const { return Program() + Server(); }
};

enum class Kind { kQuillfinch, kPassFloor };

struct Subject {
  Kind kind;
  std::string exe;     // Quillfinch: the build to run
  const char* folder;  // its folder in the work folder
};

// The driver asks the pass floor to begin or end its passes; the answer to
// the end is the number of passes made.
DWORD_PTR TellPassFloor(HWND control, UINT message) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(control, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
  return answer;
}

ShownRun MeasureRun(const Subject& subject, const Options& o) {
  ShownRun run;
  Park();
  const bool isFloor = subject.kind == Kind::kPassFloor;
  HWND window = nullptr;  // the window the driver watches
  std::unique_ptr<Target> target;
  if (isFloor) {
    target = StartReference(o, "ref_pass.exe", subject.folder);
    if (target) WaitUntil([&] { return (window = target->WindowOfClass(kPassWindowClass)) != nullptr; }, 10000);
  } else {
    target = StartQuillfinch(subject.exe, o, subject.folder, &window);
  }
  if (!target || !window) {
    run.problem = "did not start";
    return run;
  }
  HWND control = isFloor ? target->WindowOfClass(kReferenceClass) : nullptr;
  Sleep(1000);
  const Watched watched{target.get(), WineServerProcFolder(), XServerProcFolder(o)};
  const double stretchMs = o.shownSeconds * 1000.0;

  const Readings hidden0 = Read(watched);
  const double hiddenStart = NowMs();
  const ShakeSeen parked = DriveLoop(window, hiddenStart, hiddenStart + stretchMs, false, PointerPath::kParked);
  run.hidden = Between(hidden0, Read(watched), parked.lastMs - hiddenStart);

  const double begun = NowMs();
  if (isFloor) TellPassFloor(control, kBeginPasses);
  if (DriveLoop(window, begun, begun + 5000, true).firstVisibleMs < 0) {
    run.problem = "overlay never shown";
    return run;
  }
  // On to level 20 first: near the sensitivity one missed sample hides the
  // overlay, and the figure is about the time it shows.
  DriveLoop(window, begun, NowMs() + 30 * kTickMs, false);
  const Readings shown0 = Read(watched);
  const double shownStart = NowMs();
  const ShakeSeen seen = DriveLoop(window, begun, shownStart + stretchMs, false);
  run.shown = Between(shown0, Read(watched), seen.lastMs - shownStart);
  run.visiblePercent = 100.0 * seen.visibleMs / (seen.lastMs - shownStart);

  if (isFloor) {
    const double passes = static_cast<double>(TellPassFloor(control, kEndPasses));
    run.passesPerSecond = 1000.0 * passes / (NowMs() - begun);
    target->Close(kReferenceClass);
  } else {
    SettleAtPark(window);
    target->Close(kOverlayClass);
  }
  if (run.shown.program < 0 || run.hidden.program < 0) run.problem = "CPU time not readable";
  Progress(
      Format("  %s: %.1f %% (program %.1f %% - %.1f %%, wineserver %.1f %% - %.1f %%, "
             "X server %.1f %% - %.1f %%)%s",
             subject.folder, run.Total(), run.shown.program, run.hidden.program, run.shown.server, run.hidden.server,
             run.shown.xServer, run.hidden.xServer,
             isFloor ? Format(", %.0f passes a second", run.passesPerSecond).c_str() : ""));
  return run;
}

// The run with the median total of those measured; null when none was.
const ShownRun* MedianRun(const std::vector<ShownRun>& runs) {
  std::vector<const ShownRun*> measured;
  for (const ShownRun& r : runs) {
    if (r.problem.empty()) measured.push_back(&r);
  }
  if (measured.empty()) return nullptr;
  std::sort(measured.begin(), measured.end(),
            [](const ShownRun* a, const ShownRun* b) { return a->Total() < b->Total(); });
  return measured[(measured.size() - 1) / 2];
}

std::string Problem(const std::vector<ShownRun>& runs) { return runs.empty() ? "not run" : runs.front().problem; }

std::string Figure(const ShownRun& r) {
  const std::string x = r.XServer() < 0 ? "X server not read" : Format("X server %.1f %% more", r.XServer());
  return Format("%.1f %% of a core (program %.1f %% + wineserver %.1f %%; %s)", r.Total(), r.Program(), r.Server(),
                x.c_str());
}

}  // namespace

Row MeasureShown(const Options& o) {
  Row row{
      Format("CPU while shown: program + wineserver, %d s of shaking less %d s hidden", o.shownSeconds, o.shownSeconds),
      "",
      "",
      "",
      "<= 1.10 x the pass floor",
      ""};
  const Subject shipped{Kind::kQuillfinch, o.quillfinch, "shown-quillfinch"};
  const Subject passFloor{Kind::kPassFloor, std::string(), "shown-pass-floor"};
  const Subject spinning{Kind::kQuillfinch, o.spin, "shown-spin"};
  std::vector<ShownRun> mine, floors;
  for (int i = 0; i < o.shownRounds; ++i) {
    Progress(Format("shown: round %d of %d, Quillfinch and the pass floor", i + 1, o.shownRounds));
    // Alternating, so that neither always runs right after the other.
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == (i % 2 == 0)) {
        mine.push_back(MeasureRun(shipped, o));
      } else {
        floors.push_back(MeasureRun(passFloor, o));
      }
    }
  }
  Progress("shown: the spinning pause");
  const std::vector<ShownRun> spins{MeasureRun(spinning, o)};

  const ShownRun* program = MedianRun(mine);
  const ShownRun* floorRun = MedianRun(floors);
  const ShownRun* spin = MedianRun(spins);
  row.quillfinch = program ? Format("%s; overlay seen %.0f %% of the time; median of %zu runs",
                                    Figure(*program).c_str(), program->visiblePercent, mine.size())
                           : Problem(mine);
  row.reference = (floorRun ? Format("pass floor: %s at %.0f passes a second, median of %zu runs",
                                     Figure(*floorRun).c_str(), floorRun->passesPerSecond, floors.size())
                            : "pass floor: " + Problem(floors)) +
                  "; " + (spin ? "spinning pause: " + Figure(*spin) : "spinning pause: " + Problem(spins));
  if (!program || !floorRun || floorRun->Total() <= 0) {
    row.verdict = kNotMeasured;
    return row;
  }
  const double ratio = program->Total() / floorRun->Total();
  row.margin = Format("%.2f x the floor", ratio);
  if (spin && spin->Total() > 0) row.margin += Format("; %.2f x spinning", program->Total() / spin->Total());
  row.verdict = Verdict(ratio <= 1.10, Format("%.2f x", ratio - 1.10));
  return row;
}

}  // namespace bench
