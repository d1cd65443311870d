// Idle cost: the floor (a bare 50 ms timer), the pointer reference (the
// same plus the two pointer reads a shake tick has to make) and Quillfinch
// run side by side through the same seconds with the pointer still, so that
// whatever else the machine does weighs on all three alike.
//
// Under Wine a pointer read that has not seen the pointer move for a while
// asks the X server, and what that costs a process differs from one copy
// to the next by far more than the programs differ (on a quiet machine the
// same reference has taken half as much again in one minute as in
// another). So the three are started afresh for each of several rounds,
// each in turn first, and the figure is the median of the rounds' ratios.
#include <vector>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/spread.h"

namespace bench {

namespace {

// The CPU each of the three used in one round, in ms; empty when one did
// not start or could not be read.
struct IdleRound {
  double timer = -1;
  double cursor = -1;
  double program = -1;
  double wallMs = 0;
  std::string failure;
};

IdleRound MeasureIdleRound(const Options& o, int round) {
  IdleRound result;
  std::unique_ptr<Target> targets[3];
  HWND overlay = nullptr;
  // Each takes its turn to start first.
  for (int k = 0; k < 3; ++k) {
    switch ((round + k) % 3) {
      case 0:
        targets[0] = StartReference(o, "ref_timer.exe", "idle-timer");
        break;
      case 1:
        targets[1] = StartReference(o, "ref_timer_cursor.exe", "idle-timer-cursor");
        break;
      default:
        targets[2] = StartQuillfinch(o.quillfinch, o, "idle-quillfinch", &overlay);
        break;
    }
  }
  auto closeAll = [&] {
    if (targets[0]) targets[0]->Close(kReferenceClass);
    if (targets[1]) targets[1]->Close(kReferenceClass);
    if (targets[2]) targets[2]->Close(kOverlayClass);
  };
  if (!targets[0] || !targets[1] || !targets[2]) {
    closeAll();
    result.failure = "did not start";
    return result;
  }
  Sleep(3000);  // let start-up's after-effects pass before the round begins
  CpuReading before[3], after[3];
  for (int i = 0; i < 3; ++i) before[i] = targets[i]->ReadCpu();
  const double start = NowMs();
  SleepUntil(start + o.idleSeconds * 1000.0);
  for (int i = 0; i < 3; ++i) after[i] = targets[i]->ReadCpu();
  result.wallMs = NowMs() - start;
  closeAll();
  result.timer = CpuBetween(before[0], after[0]);
  result.cursor = CpuBetween(before[1], after[1]);
  result.program = CpuBetween(before[2], after[2]);
  if (result.timer < 0 || result.cursor < 0 || result.program < 0) result.failure = "CPU time not readable";
  return result;
}

}  // namespace

Row MeasureIdle(const Options& o) {
  Row row{Format("Idle CPU, %d rounds of %d s, pointer still", o.idleRounds, o.idleSeconds),
          "",
          "",
          "",
          "<= 1.10 x timer + pointer reads",
          ""};
  Park();
  double timer = 0, cursor = 0, program = 0, wall = 0;
  std::vector<double> ratios, timerRatios;
  for (int i = 0; i < o.idleRounds; ++i) {
    Progress(Format("idle: round %d of %d, %d s with the pointer still", i + 1, o.idleRounds, o.idleSeconds));
    const IdleRound r = MeasureIdleRound(o, i);
    if (!r.failure.empty()) {
      row.quillfinch = row.verdict = r.failure;
      return row;
    }
    timer += r.timer;
    cursor += r.cursor;
    program += r.program;
    wall += r.wallMs;
    if (r.cursor > 0) ratios.push_back(r.program / r.cursor);
    if (r.timer > 0) timerRatios.push_back(r.program / r.timer);
    Progress(Format("  round %d: Quillfinch %.1f ms, timer + pointer reads %.1f ms, timer %.1f ms", i + 1, r.program,
                    r.cursor, r.timer));
  }
  auto share = [&](double ms) { return Format("%.1f ms (%.3f %% of a core)", ms, 100.0 * ms / wall); };
  row.quillfinch = share(program) + ", all rounds together";
  row.reference = "timer only: " + share(timer) + "; timer + 2 GetCursorPos per tick: " + share(cursor);
  if (ratios.empty()) {
    row.margin = "reference used no measurable CPU";
    row.verdict = kNotMeasured;
    return row;
  }
  const Spread ratio = SpreadOf(ratios);
  row.margin = Format("%.2f x timer + pointer reads, the median of %zu rounds (IQR %.2f to %.2f x); %.2f x timer only",
                      ratio.median, ratios.size(), ratio.lower, ratio.upper,
                      timerRatios.empty() ? 0.0 : SpreadOf(timerRatios).median);
  row.verdict = Verdict(ratio.median <= 1.10, Format("%.0f %%", 100.0 * (ratio.median - 1.10)));
  return row;
}

}  // namespace bench
