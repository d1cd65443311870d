// Idle cost: the floor (a bare 50 ms timer), the pointer reference (the
// same plus the two pointer reads a shake tick has to make) and Quillfinch,
// each alone in the desktop with the pointer still, one after the other.
//
// Under Wine a pointer read that has not seen the pointer move for a while
// asks the X server. Copies run side by side wake on timers of the same
// period, each at a phase of its own that it keeps for its life, and what a
// copy's reads cost depends on whose wake-ups meet its own: six copies of
// the same reference side by side have taken from 100 to 146 ms in the same
// 20 s, each keeping its rank from one stretch to the next, where copies
// run alone took within a tenth of each other. So each program runs alone,
// and the three follow each other closely, in rounds in which each takes
// its turn to go first; the figure is the median of the rounds' ratios.
#include <vector>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/verdicts.h"

namespace bench {

namespace {

enum IdleSubject { kTimerOnly, kTimerAndPointer, kProgram, kIdleSubjects };

// The CPU each of the three used in its stretch of one round, in ms.
struct IdleMeasured {
  double cpu[kIdleSubjects] = {-1, -1, -1};
  double wallMs = 0;  // the three stretches together
  std::string failure;
};

// One program alone: started, left to settle, measured for the stretch,
// closed. The CPU it used in ms through `cpuMs`, the stretch's length in ms
// through `wallMs`; the answer is empty, or why there is no figure.
std::string MeasureAlone(const Options& o, IdleSubject subject, double* cpuMs, double* wallMs) {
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
  const CpuReading before = target->ReadCpu();
  const double start = NowMs();
  SleepUntil(start + o.idleSeconds * 1000.0);
  const CpuReading after = target->ReadCpu();
  *wallMs = NowMs() - start;
  target->Close(subject == kProgram ? kOverlayClass : kReferenceClass);
  *cpuMs = CpuBetween(before, after);
  return *cpuMs < 0 ? "CPU time not readable" : "";
}

IdleMeasured MeasureIdleRound(const Options& o, int round) {
  IdleMeasured result;
  for (int k = 0; k < kIdleSubjects; ++k) {
    const auto subject = static_cast<IdleSubject>((round + k) % kIdleSubjects);
    double wall = 0;
    result.failure = MeasureAlone(o, subject, &result.cpu[subject], &wall);
    if (!result.failure.empty()) return result;
    result.wallMs += wall;
  }
  return result;
}

}  // namespace

Row MeasureIdle(const Options& o) {
  Row row{Format("Idle CPU, %d rounds of %d s each alone, pointer still", o.idleRounds, o.idleSeconds),
          "",
          "",
          "",
          Format("<= %.2f x timer + pointer reads", kIdleLimit),
          ""};
  Park();
  double timer = 0, cursor = 0, program = 0, wall = 0;
  std::vector<IdleRound> rounds;
  for (int i = 0; i < o.idleRounds; ++i) {
    Progress(Format("idle: round %d of %d, %d s with the pointer still", i + 1, o.idleRounds, o.idleSeconds));
    const IdleMeasured r = MeasureIdleRound(o, i);
    if (!r.failure.empty()) {
      row.quillfinch = row.verdict = r.failure;
      return row;
    }
    timer += r.cpu[kTimerOnly];
    cursor += r.cpu[kTimerAndPointer];
    program += r.cpu[kProgram];
    wall += r.wallMs / kIdleSubjects;
    rounds.push_back({r.cpu[kTimerOnly], r.cpu[kTimerAndPointer], r.cpu[kProgram]});
    Progress(Format("  round %d: Quillfinch %.1f ms, timer + pointer reads %.1f ms, timer %.1f ms", i + 1,
                    r.cpu[kProgram], r.cpu[kTimerAndPointer], r.cpu[kTimerOnly]));
  }
  auto share = [&](double ms) { return Format("%.1f ms (%.3f %% of a core)", ms, 100.0 * ms / wall); };
  row.quillfinch = share(program) + ", all rounds together";
  row.reference = "timer only: " + share(timer) + "; timer + 2 GetCursorPos per tick: " + share(cursor);
  const IdleVerdict v = JudgeIdle(rounds);
  row.verdict = v.verdict;
  if (v.rounds == 0) {
    row.margin = "reference used no measurable CPU";
    return row;
  }
  row.margin = Format("%.2f x timer + pointer reads, the median of %zu rounds (IQR %.2f to %.2f x); %.2f x timer only",
                      v.ratio.median, v.rounds, v.ratio.lower, v.ratio.upper, v.timerOnly);
  return row;
}

}  // namespace bench
