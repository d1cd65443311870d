// Idle cost: the floor (a bare 50 ms timer), the pointer reference (the
// same plus the two pointer reads a shake tick has to make) and Quillfinch
// run side by side through the same minute with the pointer still, so that
// whatever else the machine does weighs on all three alike.
#include "bench/bench_figures.h"
#include "bench/ref_window.h"

namespace bench {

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
  CpuReading before[3], after[3];
  for (int i = 0; i < 3; ++i) before[i] = targets[i]->ReadCpu();
  const double start = NowMs();
  Progress(Format("idle: %d s with the pointer still", o.idleSeconds));
  SleepUntil(start + o.idleSeconds * 1000.0);
  for (int i = 0; i < 3; ++i) after[i] = targets[i]->ReadCpu();
  const double wall = NowMs() - start;
  double used[3];
  for (int i = 0; i < 3; ++i) used[i] = CpuBetween(before[i], after[i]);
  floorRef->Close(kReferenceClass);
  cursorRef->Close(kReferenceClass);
  program->Close(kOverlayClass);
  if (used[0] < 0 || used[1] < 0 || used[2] < 0) {
    row.quillfinch = row.verdict = "CPU time not readable";
    return row;
  }
  auto share = [&](double ms) { return Format("%.1f ms (%.3f %% of a core)", ms, 100.0 * ms / wall); };
  row.quillfinch = share(used[2]);
  row.reference = "timer only: " + share(used[0]) + "; timer + 2 GetCursorPos per tick: " + share(used[1]);
  if (used[1] <= 0) {
    row.margin = "reference used no measurable CPU";
    row.verdict = kNotMeasured;
    return row;
  }
  const double ratio = used[2] / used[1];
  row.margin = Format("%.2f x timer + pointer reads, %.2f x timer only", ratio, used[0] > 0 ? used[2] / used[0] : 0.0);
  row.verdict = Verdict(ratio <= 1.10, Format("%.0f %%", 100.0 * (ratio - 1.10)));
  return row;
}

}  // namespace bench
