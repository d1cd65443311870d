// Cost while the overlay shows. Under Wine a window move costs the
// wineserver about as much as the caller, so what showing costs is the
// program's own CPU plus the wineserver's. Both also run while the overlay
// is hidden (the shake timer; the driver's own polling and pointer moves),
// so each program is first measured for the same time hidden, with the
// same driver loop and the pointer parked, and that is taken off. The X
// server's share, taken the same way, is given beside.
//
// The verdict rests on the read and write system calls a pass of the
// program's process (verdicts.h says why): the shown stretch's less what
// the hidden one makes in as long, over the passes of the shown stretch,
// which begins and ends right after a pass. The wineserver's calls stand
// beside, less the driver's own requests: its polls of the window every
// millisecond are much of the wineserver's work, hidden or shown, and a
// busy moment of the driver polls less. Quillfinch's calls a pass, less
// the floor's in the same round, within one call (a request more a pass,
// two calls, misses), the median of the rounds.
//
// The CPU figure is that CPU per pass. Both programs end a pause by the same
// rule, so on a quiet machine they make the same passes a second; on a
// loaded one every pass waits longer for the wineserver and the X server,
// fewer passes fit into the stretch, and a share of a core compares unlike
// amounts of work. Per pass it compares like with like. The driver counts
// the passes from outside, as the moves of the window (MoveCount), for both
// programs alike; the pass floor also counts its own, which checks that
// count. What load adds to each pass (here, on a virtual machine whose host
// takes CPUs away, a lot) no division takes off. Quillfinch and the floor
// are measured in turn, in rounds of one run each in alternating order, so
// that both sample the same minutes. What else the machine does only ever
// adds to a run's cost, and it falls on single runs of either program at
// random (a run at twice or three times the cost of its neighbours, the
// wineserver's share risen, the X server's not): the ratio of a round takes
// such a run whole. So each program's CPU figure is its run at the first
// quartile of the cost per pass, the cost of a pass in the runs that met the
// least of the rest, and the ratio of the two stands beside the count
// (and decides where no count can be read, on Windows); the median of the
// rounds' ratios is given beside. The quartile run stands for each
// program in the table, so that its parts add up.
//
// A worker that paused longer, or twice per pass, would make fewer passes
// at much the same cost each: the overlay would trail the pointer further.
// So the passes a second get a verdict of their own, against the floor's in
// the same round, whose two runs meet the same load and slow alike: the
// median of the rounds' ratios must be at least 0.90.
//
// Measured so: Quillfinch; ref_pass.exe, the floor of what the magnifier's
// passes cost (the calls of a pass and the cheapest wait its pause allows);
// and Quillfinch built with the pause as a busy poll, what a polling pause
// costs, once.
#include <algorithm>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/round_order.h"
#include "bench/verdicts.h"

namespace bench {

namespace {

// Shares of one core in percent over one stretch; negative: not read.
struct Shares {
  double program = -1, server = -1, xServer = -1;
};

struct Watched {
  Target* program;
  CountedFolders counted;  // the wineserver's proc folder and the driver's
  std::string xServer;     // the X server's; empty when it is not known
};

struct Readings {
  CpuReading program, server, xServer;
  Calls calls;  // so far
};

Readings ReadCpu(const Watched& w) {
  Readings r;
  r.program = w.program->ReadCpu();
  if (!w.counted.server.empty()) r.server = ReadLinuxCpu(w.counted.server);
  if (!w.xServer.empty()) r.xServer = ReadLinuxCpu(w.xServer);
  return r;
}

// The calls are read nearest the stretch, the CPU around them.
Readings ReadBefore(const Watched& w) {
  Readings r = ReadCpu(w);
  r.calls = ReadCallsBefore(*w.program, w.counted);
  return r;
}

Readings ReadAfter(const Watched& w) {
  const Calls calls = ReadCallsAfter(*w.program, w.counted);
  Readings r = ReadCpu(w);
  r.calls = calls;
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
  Calls hiddenCalls, shownCalls;
  double hiddenMs = 0, shownMs = 0;
  long shownMoves = 0;  // the passes of the shown stretch, counted from outside
  double visiblePercent = 0;
  // The pass floor's own count of its passes, and the driver's over the
  // same time; negative for Quillfinch, which counts nothing.
  long ownPasses = -1, movesSeen = -1;
  std::string problem;  // why there is no figure
  double Program() const { return Less(shown.program, hidden.program); }
  double Server() const { return std::max(0.0, Less(shown.server, hidden.server)); }  // none on Windows
  double XServer() const { return Less(shown.xServer, hidden.xServer); }
  double Total() const { return Program() + Server(); }
  double PassesPerSecond() const { return shownMs > 0 ? 1000.0 * shownMoves / shownMs : 0; }
  // A share of a core over the shown stretch as CPU milliseconds per pass.
  double PerPass(double share) const { return share < 0 || shownMoves <= 0 ? -1 : share * shownMs / 100 / shownMoves; }
  double TotalPerPass() const { return PerPass(Total()); }
  PassCalls Calls() const { return CallsPerPass(shownCalls, shownMs, hiddenCalls, hiddenMs, shownMoves); }
  ShownFigures Figures() const { return {problem.empty(), TotalPerPass(), Total(), PassesPerSecond(), Calls()}; }
};

enum class Kind { kQuillfinch, kPassFloor };

struct Subject {
  Kind kind;
  std::string exe;     // Quillfinch: the build to run
  const char* folder;  // its folder in the work folder
};

std::string CallsText(const PassCalls& c) { return CountText(c.process, c.server, "pass"); }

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
  const Watched watched{target.get(), FindCountedFolders(), XServerProcFolder(o)};
  const double stretchMs = o.shownSeconds * 1000.0;

  // The same loop, with the same polls of the window's place, as while shown.
  MoveCount moves;
  const Readings hidden0 = ReadBefore(watched);
  const double hiddenStart = NowMs();
  const ShakeSeen parked = DriveLoop(window, hiddenStart, hiddenStart + stretchMs, false, PointerPath::kParked, &moves);
  const Readings hidden1 = ReadAfter(watched);
  run.hiddenMs = parked.lastMs - hiddenStart;
  run.hidden = Between(hidden0, hidden1, run.hiddenMs);
  run.hiddenCalls = CallsBetween(hidden0.calls, hidden1.calls);

  moves.moves = 0;
  const double begun = NowMs();
  if (isFloor) TellPassFloor(control, kBeginPasses);
  if (DriveLoop(window, begun, begun + 5000, true, PointerPath::kShake, &moves).firstVisibleMs < 0) {
    run.problem = "overlay never shown";
    return run;
  }
  // On to level 20 first: near the sensitivity one missed sample hides the
  // overlay, and the figure is about the time it shows. The stretch begins
  // and ends right after a pass, so that it holds whole passes.
  moves.endAtMove = true;
  DriveLoop(window, begun, NowMs() + 30 * kTickMs, false, PointerPath::kShake, &moves);
  const long movesBefore = moves.moves;
  const Readings shown0 = ReadBefore(watched);
  const double shownStart = NowMs();
  const ShakeSeen seen = DriveLoop(window, begun, shownStart + stretchMs, false, PointerPath::kShake, &moves);
  const Readings shown1 = ReadAfter(watched);
  run.shownMs = seen.lastMs - shownStart;
  run.shown = Between(shown0, shown1, run.shownMs);
  run.shownCalls = CallsBetween(shown0.calls, shown1.calls);
  run.shownMoves = moves.moves - movesBefore;
  run.visiblePercent = 100.0 * seen.visibleMs / run.shownMs;

  if (isFloor) {
    run.movesSeen = moves.moves;
    run.ownPasses = static_cast<long>(TellPassFloor(control, kEndPasses));
    target->Close(kReferenceClass);
  } else {
    SettleAtPark(window);
    target->Close(kOverlayClass);
  }
  if (run.shown.program < 0 || run.hidden.program < 0) run.problem = "CPU time not readable";
  if (run.problem.empty() && run.shownMoves <= 0) run.problem = "no move seen";
  const PassCalls calls = run.Calls();
  Progress(Format(
      "  %s: %s; %.3f ms per pass, %.1f %% (program %.1f %% - %.1f %%, "
      "wineserver %.1f %% - %.1f %%, X server %.1f %% - %.1f %%), %ld moves in %.0f ms%s",
      subject.folder, CallsText(calls).c_str(), run.TotalPerPass(), run.Total(), run.shown.program, run.hidden.program,
      run.shown.server, run.hidden.server, run.shown.xServer, run.hidden.xServer, run.shownMoves, run.shownMs,
      isFloor ? Format("; its own count %ld passes, %ld moves seen", run.ownPasses, run.movesSeen).c_str() : ""));
  return run;
}

std::string Problem(const std::vector<ShownRun>& runs) { return runs.empty() ? "not run" : runs.front().problem; }

std::string Figure(const ShownRun& r) {
  const std::string x = r.XServer() < 0 ? "X server not read" : Format("X server %.3f ms more", r.PerPass(r.XServer()));
  const std::string xShare = r.XServer() < 0 ? "" : Format("; X server %.1f %% more", r.XServer());
  return Format(
      "%.3f ms per pass (program %.3f + wineserver %.3f; %s) at %.0f passes a second, "
      "%.1f %% of a core (program %.1f %% + wineserver %.1f %%%s)",
      r.TotalPerPass(), r.PerPass(r.Program()), r.PerPass(r.Server()), x.c_str(), r.PassesPerSecond(), r.Total(),
      r.Program(), r.Server(), xShare.c_str());
}

}  // namespace

Row MeasureShown(const Options& o) {
  Row row{Format("Cost while shown: read and write system calls a pass, and program + wineserver CPU per pass, %d s "
                 "of shaking less %d s hidden",
                 o.shownSeconds, o.shownSeconds),
          "",
          "",
          "",
          "",
          ""};
  const Subject shipped{Kind::kQuillfinch, o.quillfinch, "shown-quillfinch"};
  const Subject passFloor{Kind::kPassFloor, std::string(), "shown-pass-floor"};
  const Subject spinning{Kind::kQuillfinch, o.spin, "shown-spin"};
  std::vector<ShownRun> mine, floors;
  // The two runs of a round follow each other, so they meet much the same
  // load; their ratio is the round's figure.
  std::vector<ShownRound> rounds;
  for (int i = 0; i < o.shownRounds; ++i) {
    Progress(Format("shown: round %d of %d, Quillfinch and the pass floor", i + 1, o.shownRounds));
    const bool mineFirst = QuillfinchFirst(i);
    for (const bool mineNow : {mineFirst, !mineFirst}) {
      if (mineNow) {
        mine.push_back(MeasureRun(shipped, o));
      } else {
        floors.push_back(MeasureRun(passFloor, o));
      }
    }
    rounds.push_back({mine.back().Figures(), floors.back().Figures()});
    const ShownRatios r = RatiosOf(rounds.back());
    if (r.known) {
      Progress(
          Format("  round %d: %+.1f calls a pass over the floor; %.2f x the floor per pass, %.2f x per second, "
                 "%.2f x its passes a second",
                 i + 1, Tenths(r.callsOver), r.perPass, r.perSecond, r.passRate));
    }
  }
  Progress("shown: the spinning pause");
  const ShownRun spin = MeasureRun(spinning, o);

  const ShownVerdict v = JudgeShown(rounds);
  const ShownRun* program = v.programRun < 0 ? nullptr : &mine[static_cast<size_t>(v.programRun)];
  const ShownRun* floorRun = v.floorRun < 0 ? nullptr : &floors[static_cast<size_t>(v.floorRun)];
  const bool spun = spin.problem.empty();
  // The calls, the medians of each program's runs, before the CPU of its
  // run at the first quartile.
  auto counted = [&](const PassCalls& c, size_t runs) {
    return v.byCount ? Format("%s, the median of %zu runs; CPU ", CallsText(c).c_str(), runs) : std::string();
  };
  row.quillfinch = program ? Format("%s%s; overlay seen %.0f %% of the time; the first quartile of %zu runs",
                                    counted(v.program, mine.size()).c_str(), Figure(*program).c_str(),
                                    program->visiblePercent, mine.size())
                           : Problem(mine);
  row.reference =
      (floorRun ? Format("pass floor: %s%s, the first quartile of %zu runs (the driver saw %ld moves where it "
                         "counted %ld passes itself)",
                         counted(v.floor, floors.size()).c_str(), Figure(*floorRun).c_str(), floors.size(),
                         floorRun->movesSeen, floorRun->ownPasses)
                : "pass floor: " + Problem(floors)) +
      "; " +
      (spun ? "spinning pause: " + (v.byCount ? CallsText(spin.Calls()) + "; CPU " : std::string()) + Figure(spin)
            : "spinning pause: " + spin.problem);
  row.verdict = v.verdict;
  row.target = v.byCount
                   ? Format("<= %.0f call a pass over the pass floor; >= %.2f x its passes a second", kPassCallLimit,
                            kPassRateFloor)
                   : Format("<= %.2f x the pass floor per pass (CPU; no count here); >= %.2f x its passes a second",
                            kPerPassLimit, kPassRateFloor);
  if (v.verdict == kNotMeasured) return row;
  if (v.byCount) {
    row.note = kCallsNote;
    row.margin = Format("%+.1f calls a pass over the floor, the median of %zu rounds (IQR %+.1f to %+.1f); CPU ",
                        Tenths(v.callsOver.median), v.counted, Tenths(v.callsOver.lower), Tenths(v.callsOver.upper));
  }
  row.margin += Format(
      "%.2f x the floor per pass, first quartile to first quartile; of the %zu rounds, the median "
      "%.2f x per pass (IQR %.2f to %.2f x) and %.2f x per second (IQR %.2f to %.2f x); passes a second %.2f x "
      "the floor's, the median of the rounds (IQR %.2f to %.2f x)",
      v.ratio, v.rounds, v.perPass.median, v.perPass.lower, v.perPass.upper, v.perSecond.median, v.perSecond.lower,
      v.perSecond.upper, v.passRate.median, v.passRate.lower, v.passRate.upper);
  if (spun && spin.TotalPerPass() > 0) {
    row.margin += Format("; %.2f x spinning per pass", program->TotalPerPass() / spin.TotalPerPass());
  }
  return row;
}

}  // namespace bench
