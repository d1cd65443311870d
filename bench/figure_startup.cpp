// Start-up: from just before CreateProcess to the tray icon's arrival,
// beside a bare program that adds one notification icon (ref_tray.exe).
// Twenty starts of each, alternating, after one untimed start of each; each
// copy is closed with WM_CLOSE (which removes its icon) before the next.
#include <algorithm>

#include "bench/bench_figures.h"
#include "bench/ref_window.h"
#include "bench/tick_fit.h"
#include "tests/e2e/driver.h"

namespace bench {

namespace {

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

}  // namespace

Row MeasureStartup(const Options& o) {
  Row row{"Start-up: process start to tray icon", "", "", "", "<= 1.2 x bare tray program", ""};
  Target program(o.quillfinch, WorkFolder(o), "startup-quillfinch");
  Target reference(ReferenceExe(o, "ref_tray.exe"), WorkFolder(o), "startup-tray");
  Progress(Format("start-up: %d starts of each", o.startupTrials));
  // One start of each first, untimed, so neither pays for a cold file cache.
  TimeToTrayIcon(&reference, kReferenceClass, false, o.verbose);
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
        const double t = TimeToTrayIcon(&reference, kReferenceClass, false, o.verbose);
        if (t >= 0) theirs.push_back(t);
      }
    }
  }
  if (theirs.empty()) {
    row.quillfinch = "the reference's icon was not seen";
    row.verdict = kNotMeasured;
    return row;
  }
  row.reference = Format("bare tray program: %.0f ms (median of %zu)", Median(theirs), theirs.size());
  if (mine.empty()) {
    row.quillfinch = "no tray icon seen";
    row.verdict = kNotMeasured;
    return row;
  }
  const double ratio = Median(mine) / Median(theirs);
  row.quillfinch = Format("%.0f ms (median of %zu; fastest %.0f ms)", Median(mine), mine.size(),
                          *std::min_element(mine.begin(), mine.end()));
  row.margin = Format("%.2f x", ratio);
  row.verdict = Verdict(ratio <= 1.2, Format("%.0f %%", 100.0 * (ratio - 1.2)));
  return row;
}

}  // namespace bench
