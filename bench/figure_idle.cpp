// Idle cost: the floor (a bare 50 ms timer), the pointer reference (the
// same plus the two pointer reads a shake tick has to make) and Quillfinch,
// each alone in the desktop with the pointer still, one after the other.
//
// The verdict rests on the read and write system calls a tick of each
// program's process (verdicts.h says why), over the same stretch as its
// CPU. A tick is the stretch's length over the 50 ms period: the timer
// keeps its grid, so a stretch of 20 s holds 400 or 401 whole ticks, less
// than a tenth of a call a tick either way. The wineserver serves the
// driver too, so the driver sleeps through the stretch (a Sleep asks
// nothing of the wineserver) and reads its own count with the others;
// its requests are taken off the wineserver's.
//
// Under Wine a pointer read that has not seen the pointer move for a while
// asks the X server. Copies run side by side wake on timers of the same
// period, each at a phase of its own that it keeps for its life, and what a
// copy's reads cost depends on whose wake-ups meet its own: six copies of
// the same reference side by side have taken from 100 to 146 ms in the same
// 20 s, each keeping its rank from one stretch to the next, where copies
// run alone took within a tenth of each other. So each program runs alone,
// and the three follow each other closely, in rounds in which each takes
// its turn to go first; the CPU figure is the median of the rounds'
// ratios, the verdict the median of the differences of their counts.
#include <vector>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/verdicts.h"

namespace bench {

namespace {

enum IdleSubject { kTimerOnly, kTimerAndPointer, kProgram, kIdleSubjects };

// The CPU each of the three used in its stretch of one round, in ms, and
// the calls of the same stretch.
struct IdleMeasured {
  double cpu[kIdleSubjects] = {-1, -1, -1};
  IdleCount count[kIdleSubjects];
  double wallMs = 0;  // the three stretches together
  std::string failure;
};

// One program alone: started, left to settle, measured for the stretch,
// closed. The CPU it used in ms through `cpuMs`, its calls and the
// stretch's length through `count`; the answer is empty, or why there is no
// figure.
std::string MeasureAlone(const Options& o, IdleSubject subject, const CountedFolders& folders, double* cpuMs,
                         IdleCount* count) {
  std::unique_ptr<Target> target;
  HWND overlay = nullptr;
  switch (subject) {
    case kTimerOnly:
      target = StartReference(o, "ref_timer.exe", "idle-timer");
      break;
    case kTimerAndPointer:
      target = StartReference(o, "ref_timer_cursor.exe", "idle-timer-cursor");
      break;
    default:
      target = StartQuillfinch(o.quillfinch, o, "idle-quillfinch", &overlay);
      break;
  }
  if (!target) return "did not start";
  Sleep(3000);  // let start-up's after-effects pass before the stretch begins
  // The first reading finds the program's Linux process, a walk of every
  // process there is: before the stretch.
  const CpuReading before = target->ReadCpu();
  const Calls callsBefore = ReadCallsBefore(*target, folders);
  const double start = NowMs();
  SleepUntil(start + o.idleSeconds * 1000.0);
  const double end = NowMs();
  const Calls callsAfter = ReadCallsAfter(*target, folders);
  const CpuReading after = target->ReadCpu();
  target->Close(subject == kProgram ? kOverlayClass : kReferenceClass);
  *cpuMs = CpuBetween(before, after);
  count->stretchMs = end - start;
  count->calls = CallsBetween(callsBefore, callsAfter);
  return *cpuMs < 0 ? "CPU time not readable" : "";
}

IdleMeasured MeasureIdleRound(const Options& o, const CountedFolders& folders, int round) {
  IdleMeasured result;
  for (int k = 0; k < kIdleSubjects; ++k) {
    const auto subject = static_cast<IdleSubject>((round + k) % kIdleSubjects);
    result.failure = MeasureAlone(o, subject, folders, &result.cpu[subject], &result.count[subject]);
    if (!result.failure.empty()) return result;
    result.wallMs += result.count[subject].stretchMs;
  }
  return result;
}

std::string CallsText(const TickCalls& c) { return CountText(c.process, c.server, "tick"); }

}  // namespace

Row MeasureIdle(const Options& o) {
  Row row{Format("Idle: read and write system calls a tick, and CPU, %d rounds of %d s each alone, pointer still",
                 o.idleRounds, o.idleSeconds),
          "",
          "",
          "",
          "",
          ""};
  Park();
  const CountedFolders folders = FindCountedFolders();
  double timer = 0, cursor = 0, program = 0, wall = 0;
  std::vector<IdleRound> rounds;
  for (int i = 0; i < o.idleRounds; ++i) {
    Progress(Format("idle: round %d of %d, %d s with the pointer still", i + 1, o.idleRounds, o.idleSeconds));
    const IdleMeasured r = MeasureIdleRound(o, folders, i);
    if (!r.failure.empty()) {
      row.quillfinch = row.verdict = r.failure;
      return row;
    }
    timer += r.cpu[kTimerOnly];
    cursor += r.cpu[kTimerAndPointer];
    program += r.cpu[kProgram];
    wall += r.wallMs / kIdleSubjects;
    rounds.push_back({r.cpu[kTimerOnly], r.cpu[kTimerAndPointer], r.cpu[kProgram], r.count[kTimerOnly],
                      r.count[kTimerAndPointer], r.count[kProgram]});
    auto calls = [&](IdleSubject s) { return CallsText(CallsPerTick(r.count[s], kTickMs)); };
    Progress(Format("  round %d: Quillfinch %s, %.1f ms; timer + pointer reads %s, %.1f ms; timer %s, %.1f ms", i + 1,
                    calls(kProgram).c_str(), r.cpu[kProgram], calls(kTimerAndPointer).c_str(), r.cpu[kTimerAndPointer],
                    calls(kTimerOnly).c_str(), r.cpu[kTimerOnly]));
  }
  const IdleVerdict v = JudgeIdle(rounds, kTickMs);
  auto share = [&](double ms) { return Format("CPU %.1f ms (%.3f %% of a core)", ms, 100.0 * ms / wall); };
  auto counted = [&](const TickCalls& c) { return v.byCount ? CallsText(c) + ", " : std::string(); };
  row.quillfinch = counted(v.program) + share(program) + (v.byCount ? "; calls the median of the rounds, CPU " : ", ") +
                   "all rounds together";
  row.reference = "timer only: " + counted(v.timer) + share(timer) +
                  "; timer + 2 GetCursorPos per tick: " + counted(v.pointer) + share(cursor);
  if (v.byCount && v.program.driver >= 0) {
    row.reference += Format("; the driver, asleep through each stretch, %.1f calls a tick (its readings at the ends)",
                            v.program.driver);
  }
  row.verdict = v.verdict;
  row.target = v.byCount ? Format("<= %.1f calls a tick over timer + pointer reads", kIdleCallLimit)
                         : Format("<= %.2f x timer + pointer reads (CPU; no count here)", kIdleLimit);
  if (v.byCount) {
    row.note = kCallsNote;
    row.margin = Format("%+.1f calls a tick over timer + pointer reads, the median of %zu rounds (IQR %+.1f to %+.1f)",
                        Tenths(v.over.median), v.counted, Tenths(v.over.lower), Tenths(v.over.upper));
  }
  if (v.rounds == 0) {
    row.margin += (row.margin.empty() ? "" : "; ") + std::string("reference used no measurable CPU");
    return row;
  }
  row.margin += (row.margin.empty() ? "" : "; CPU ") +
                Format("%.2f x timer + pointer reads, the median of %zu rounds (IQR %.2f to %.2f x); %.2f x timer only",
                       v.ratio.median, v.rounds, v.ratio.lower, v.ratio.upper, v.timerOnly);
  return row;
}

}  // namespace bench
