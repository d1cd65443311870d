// Reaction: how soon after the ticks that decide it the overlay shows and
// hides. The program's 50 ms ticks cannot be seen from outside, but they lie
// on a fixed grid: first the grid is found from circle shakes started at
// phases spread over one period (tick_fit.h); then each trial jumps the
// pointer between two far points once per period, in the middle between two
// ticks, so that every tick sees a fresh triggering sample and the first
// triggering tick is known. (A pointer moved every millisecond made the hide
// times scatter over more than a tick: Wine feeds the X server's motion
// events back into the position a little late.)
//
// The show comes at the earliest Sensitivity - 1 ticks after the first
// triggering one. From level 20 with the pointer still, each tick lowers the
// level by two, so the eighth tick after the last triggering one takes it
// below the sensitivity: the hide is timed from that tick. The targets are
// bounds, so the worst trial is judged as well as the median.
#include <algorithm>
#include <cmath>

#include "bench/bench_figures.h"
#include "bench/tick_fit.h"
#include "bench/verdicts.h"

namespace bench {

namespace {

constexpr int kJumpTicks = 26;  // well past level 20
constexpr int kTicksToHideAfterLastTrigger = 8;

GridFit FindTickGrid(HWND overlay, int trials, bool verbose) {
  std::vector<Edge> shows;
  for (int i = 0; i < trials; ++i) {
    const double t0 = NextAtPhase(kTickMs * i / trials, NowMs() + 5);
    SleepUntil(t0);
    const ShakeSeen seen = DriveLoop(overlay, t0, t0 + 3000, true);
    if (seen.firstVisibleMs >= 0) shows.push_back({t0, seen.firstVisibleMs});
    if (verbose) {
      Progress(Format("  grid %2d: shown %6.1f ms after a shake at phase %5.2f ms", i, seen.firstVisibleMs - t0,
                      std::fmod(t0, kTickMs)));
    }
    SettleAtPark(overlay);
    if (shows.empty() && i >= 2) break;  // the overlay never shows
  }
  GridFit fit;
  fit.uncertaintyMs = -1;
  if (shows.size() >= 3) fit = FitGrid(shows, kTickMs, kSensitivity - 1);
  return fit;
}

// A trial's show is timed from the floor, its hide from the tick that lowers
// the level.
ReactionTrial RunJumpTrial(HWND overlay, const GridFit& grid) {
  ReactionTrial trial;
  const POINT centre = ShakeCentre();
  const double firstTick = TickAtOrAfter(NowMs() + 2 * kTickMs, grid.phaseMs, kTickMs);
  double shown = -1;
  for (int k = 0; k < kJumpTicks; ++k) {
    const double jumpAt = firstTick + (k - 0.5) * kTickMs;
    while (NowMs() < jumpAt) {
      if (shown < 0 && IsWindowVisible(overlay)) shown = NowMs();
      Sleep(1);
    }
    SetCursorPos(k % 2 == 0 ? centre.x - kRadius : centre.x + kRadius, centre.y);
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

}  // namespace

void MeasureReaction(const Options& o, std::vector<Row>* rows) {
  Row show{"Reaction: shake to overlay visible", "", "", "", Format("<= floor + %.0f ms", kShowAllowanceMs), ""};
  Row hide{"Reaction: level lowered to overlay hidden", "", "", "", Format("<= 1 tick (%.0f ms)", kTickMs), ""};
  const double floorMs = (kSensitivity - 1) * kTickMs;
  show.reference = Format("floor: %.0f ms = %d ticks after the first triggering tick", floorMs, kSensitivity - 1);
  hide.reference = "floor: the tick that lowers the level below the sensitivity";
  auto finish = [&](const std::string& problem) {
    show.quillfinch = hide.quillfinch = problem;
    show.verdict = hide.verdict = kNotMeasured;
    rows->push_back(show);
    rows->push_back(hide);
  };
  Park();
  HWND overlay = nullptr;
  auto program = StartQuillfinch(o.quillfinch, o, "reaction-quillfinch", &overlay);
  if (!program) return finish("did not start");
  SettleAtPark(overlay);
  Progress(Format("reaction: finding the tick grid (%d shakes)", o.gridTrials));
  const GridFit grid = FindTickGrid(overlay, o.gridTrials, o.verbose);
  if (grid.uncertaintyMs < 0) return finish("overlay never shown");
  Progress(Format("reaction: %d trials, ticks at phase %.1f ms (+-%.1f)", o.reactionTrials, grid.phaseMs,
                  grid.uncertaintyMs));
  std::vector<ReactionTrial> trials;
  for (int i = 0; i < o.reactionTrials; ++i) {
    trials.push_back(RunJumpTrial(overlay, grid));
    if (o.verbose) {
      Progress(Format("  trial %2d: shown %+.1f ms after the floor, hidden %+.1f ms after its tick", i,
                      trials.back().showLateMs, trials.back().hideLateMs));
    }
  }
  program->Close(kOverlayClass);
  const ReactionVerdict v = JudgeReaction(trials, kTickMs);
  if (v.show.count == 0) return finish("overlay never shown in the timed trials");

  show.quillfinch =
      Format("%.1f ms = %.2f ticks after the first triggering tick (median of %zu; worst %.1f ms)",
             floorMs + v.show.median, (floorMs + v.show.median) / kTickMs, v.show.count, floorMs + v.show.worst);
  show.margin = Format("%+.1f ms median, %+.1f ms worst (ticks located to +-%.1f ms; %zu of %d shown)", v.show.median,
                       v.show.worst, grid.uncertaintyMs, v.show.count, o.reactionTrials);
  show.verdict = v.show.verdict;
  if (v.hide.count == 0) {
    hide.quillfinch = "never hidden";
  } else {
    hide.quillfinch =
        Format("%.1f ms after that tick (median of %zu; worst %.1f ms)", v.hide.median, v.hide.count, v.hide.worst);
    hide.margin = Format("%.2f ticks median, %.2f ticks worst (%zu of %d hidden)", v.hide.median / kTickMs,
                         v.hide.worst / kTickMs, v.hide.count, o.reactionTrials);
  }
  hide.verdict = v.hide.verdict;
  rows->push_back(show);
  rows->push_back(hide);
}

}  // namespace bench
