// Start-up: from just before CreateProcess to the moment the shell holds the
// program's tray icon, beside a bare program that adds one notification icon
// (ref_tray.exe).
//
// The icon's arrival is asked of the shell itself: an empty NIM_MODIFY for
// the program's window and icon id succeeds once the shell has taken the
// program's NIM_ADD (tests/common/tray_probe.h), so the poll costs two
// requests whatever the desktop holds. (Waiting instead for the tooltip
// window that Wine's explorer makes for each icon meant walking explorer's
// tooltips at every poll: it keeps one for every icon ever added, so each
// start of a run polled a longer list, a wineserver request per window, and
// the polling slowed the starts it timed.)
//
// Starts come in pairs, one of each program in alternating order, after two
// untimed starts of each (a cold file cache, the session's first icons);
// each copy is closed with WM_CLOSE (which removes its icon) and has ended
// before the next starts. The two starts of a pair lie a second or less
// apart and meet the same load, so the figure is the median of the pairs'
// ratios; the interquartile ranges show how far the single starts and the
// pairs scattered. The driver measures this figure first, in the fresh Wine
// session that the bench has just started.
//
// The steps of the program's start, seen from outside, are timed on a few
// more starts of their own (their polls would slow the timed ones): the
// first window (the DLLs are loaded and the C runtime has started), the
// overlay, its colour key, the guard's event, the icon. Those starts also
// read the read and write system calls of the program's process by then.
// The count is no verdict: it is steady only from one start to the next,
// and each start in the same Wine session counts more than the one before.
// Every Wine process's start makes a few calls for each top-level window
// there is (a program that makes none of its own does too), and explorer
// keeps a window for every icon ever added; Quillfinch's guard walks the
// top-level windows once more. Over the forty pairs the count grows, and a
// bound on it would say how long the session had run.
#include <algorithm>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/round_order.h"
#include "bench/verdicts.h"
#include "tests/common/tray_probe.h"

namespace bench {

namespace {

constexpr double kTimeoutMs = 15000;
constexpr int kUntimedStarts = 2;
// The guard's event, by the name the program gives it.
constexpr const char* kGuardName = "Quillfinch by Tarnwick";

struct Subject {
  Target* target;
  const char* iconWindowClass;  // the window the icon belongs to
  bool isQuillfinch;
};

bool GuardExists() {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kGuardName);
  if (!event) return false;
  CloseHandle(event);  // at once: held, it would make the next start a second copy
  return true;
}

// What a start took, in ms after just before CreateProcess; negative: not seen.
struct StartTimes {
  double created = -1;                          // CreateProcess returned
  double window = -1;                           // the first window of the program (Quillfinch: its hidden owner)
  double overlay = -1, keyed = -1, guard = -1;  // Quillfinch only, when its steps are timed
  double icon = -1;                             // the shell holds the icon
  double calls = -1;  // the read and write system calls of the program's process by then, when its steps are timed
};

// One start and close. With steps, every poll also looks for each step.
StartTimes TimeStart(const Subject& s, bool steps) {
  StartTimes t;
  if (s.isQuillfinch) s.target->WriteBeside("Quillfinch.ini", IniText());
  const double start = NowMs();
  if (!s.target->Start()) return t;
  t.created = NowMs() - start;
  HWND iconWindow = nullptr;
  const double seen = WaitUntil(
      [&] {
        const double now = NowMs() - start;
        if (steps && s.isQuillfinch) {
          if (t.window < 0 && s.target->WindowOfClass(kHiddenOwnerClass)) t.window = now;
          if (t.keyed < 0 && iconWindow && (GetWindowLongA(iconWindow, GWL_EXSTYLE) & WS_EX_LAYERED)) t.keyed = now;
          if (t.guard < 0 && GuardExists()) t.guard = now;
        }
        if (!iconWindow && (iconWindow = s.target->WindowOfClass(s.iconWindowClass)) != nullptr) {
          (s.isQuillfinch ? t.overlay : t.window) = now;
        }
        return iconWindow && test_support::ShellHoldsIcon(iconWindow);
      },
      kTimeoutMs);
  if (seen >= 0) t.icon = seen - start;
  // Read once the icon is seen: finding the Linux process walks every
  // process there is, which would stall the polls of the later steps.
  // Quillfinch's timer may tick once or twice more by then.
  if (steps && seen >= 0) t.calls = s.target->ReadCalls();
  s.target->Close(s.iconWindowClass);
  return t;
}

std::string StepTimes(const char* name, const std::vector<StartTimes>& starts, bool isQuillfinch) {
  auto median = [&](double StartTimes::*field) {
    std::vector<double> v;
    for (const StartTimes& t : starts) {
      if (t.*field >= 0) v.push_back(t.*field);
    }
    return v.empty() ? -1 : SpreadOf(v).median;
  };
  std::string line = Format("| %s | %.0f | %.0f", name, median(&StartTimes::created), median(&StartTimes::window));
  line += isQuillfinch ? Format(" | %.0f | %.0f | %.0f", median(&StartTimes::overlay), median(&StartTimes::keyed),
                                median(&StartTimes::guard))
                       : std::string(" |  |  | ");
  line += Format(" | %.0f", median(&StartTimes::icon));
  std::vector<double> calls;
  for (const StartTimes& t : starts) {
    if (t.calls >= 0) calls.push_back(t.calls);
  }
  if (calls.empty()) return line + " |  |\n";
  return line + Format(" | %.0f (the first start %.0f, the last %.0f) |\n", SpreadOf(calls).median, calls.front(),
                       calls.back());
}

std::string Milliseconds(const Spread& s) {
  return Format("%.0f ms (IQR %.0f to %.0f ms)", s.median, s.lower, s.upper);
}

}  // namespace

Row MeasureStartup(const Options& o, std::string* steps) {
  Row row{"Start-up: process start to tray icon", "", "", "", Format("<= %.1f x bare tray program", kStartupLimit), ""};
  Target program(o.quillfinch, WorkFolder(o), "startup-quillfinch");
  Target reference(ReferenceExe(o, "ref_tray.exe"), WorkFolder(o), "startup-tray");
  const Subject mine{&program, kOverlayClass, true};
  const Subject theirs{&reference, kReferenceClass, false};
  Progress(Format("start-up: %d pairs of starts", o.startupTrials));
  for (int i = 0; i < kUntimedStarts; ++i) {
    TimeStart(theirs, false);
    TimeStart(mine, false);
  }
  std::vector<StartPair> pairs;
  for (int i = 0; i < o.startupTrials; ++i) {
    const bool mineFirst = QuillfinchFirst(i);
    const StartTimes first = TimeStart(mineFirst ? mine : theirs, false);
    const StartTimes second = TimeStart(mineFirst ? theirs : mine, false);
    pairs.push_back({(mineFirst ? first : second).icon, (mineFirst ? second : first).icon});
    if (o.verbose) {
      Progress(Format("  pair %2d: Quillfinch %.0f ms, bare tray program %.0f ms", i + 1, pairs.back().programMs,
                      pairs.back().referenceMs));
    }
  }

  std::vector<StartTimes> mineSteps, theirsSteps;
  for (int i = 0; i < o.startupStepStarts; ++i) {
    mineSteps.push_back(TimeStart(mine, true));
    theirsSteps.push_back(TimeStart(theirs, true));
  }
  *steps = Format(
               "Start-up steps seen from outside, ms after just before CreateProcess (medians of %d starts of "
               "each, apart from the figure's). Calls by then: the read and write system calls of the program's "
               "process from its launch to just after its icon was seen; each start in the same Wine session "
               "counts more than the one before, so the count is no verdict:\n\n",
               o.startupStepStarts) +
           "| Program | Process created | First window | Overlay | Colour key | Guard | Icon held by the shell | "
           "Calls by then |\n"
           "|---|---|---|---|---|---|---|---|\n" +
           StepTimes("Quillfinch", mineSteps, true) + StepTimes("bare tray program", theirsSteps, false);

  const StartupVerdict v = JudgeStartup(pairs);
  row.verdict = v.verdict;
  if (v.referenceStarts > 0) {
    row.reference = Format("bare tray program: %s, %zu starts", Milliseconds(v.reference).c_str(), v.referenceStarts);
  }
  if (!v.problem.empty()) {
    row.quillfinch = v.problem;
    return row;
  }
  row.quillfinch =
      Format("%s, %zu starts; fastest %.0f ms", Milliseconds(v.program).c_str(), v.programStarts, v.fastest);
  row.margin = Format("%.2f x, the median of %zu pairs (IQR %.2f to %.2f x)", v.ratio.median, v.pairs, v.ratio.lower,
                      v.ratio.upper);
  return row;
}

}  // namespace bench
