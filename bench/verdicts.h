// The bench's verdicts, each a pure function of what its figure measured
// (the rounds, runs, trials, starts or cycles), so that a native table
// (tests/native/test_bench_verdicts.cpp) holds the arithmetic that no run of
// the bench checks: a run on a quiet machine meets every target whether a
// ratio stands the right way up or a median takes one of the middle two.
// The driver measures (figure_*.cpp, each with its method at its top);
// these judge, and word the verdict column of the table.
//
// A verdict is the list of bounds its figure keeps (Judge). Another input of
// a figure, a count taken in each round say, joins as one more field of the
// round and one more bound in the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/format.h"
#include "bench/memory_growth.h"
#include "bench/spread.h"
#include "bench/tick_fit.h"

namespace bench {

// The verdict of a figure that could not be taken.
constexpr const char* kNotMeasured = "not measured";

// A bound that a figure keeps: its value at most, or at least, the limit. A
// miss is told by how far the value lies beyond the limit, times `scale`,
// in the words of `missedBy` (a printf format of that amount).
struct Bound {
  enum Side { kAtMost, kAtLeast };
  double value;
  Side side;
  double limit;
  const char* missedBy;
  double scale = 1;
  bool Kept() const { return side == kAtMost ? value <= limit : value >= limit; }
  double Beyond() const { return scale * (side == kAtMost ? value - limit : limit - value); }
};

// "met" when every bound is kept; otherwise "missed by" what each bound that
// was not kept missed by, in their order.
inline std::string Judge(const std::vector<Bound>& bounds) {
  std::string missed;
  for (const Bound& b : bounds) {
    if (!b.Kept()) missed += (missed.empty() ? "" : " and ") + Format(b.missedBy, b.Beyond());
  }
  return missed.empty() ? "met" : "missed by " + missed;
}

// ---- Read and write system calls (idle and shown)
//
// Under Wine nearly every platform call that costs anything is a request to
// the wineserver (a write of the request and a read of the reply in the
// caller's process, a read and a write in the wineserver's) or to the X
// server, and the Linux kernel counts the read and write system calls of
// every process (syscr + syscw of /proc/<pid>/io). The same work makes the
// same count in every run, where its CPU time scatters with what else the
// machine does; so the idle and shown verdicts rest on the program's own
// count, and the CPU stands beside as what a user's meter shows. The
// wineserver's count stands beside too, not judged: it also holds what the
// wineserver does of its own accord (its saves of the registry, 400-odd
// writes at a time, fall into some stretches and not into others), and the
// program's requests to it are already in the program's own count.

// The calls of a program's process, the wineserver and the driver: so far,
// as read at one end of a stretch, or over the stretch (CallsBetween);
// negative when not read. The driver's own are read so that its requests
// can be taken off the wineserver's.
struct Calls {
  double process = -1;  // the program's process
  double server = -1;   // the wineserver of the prefix
  double driver = -1;   // the bench driver
  // Each request of the driver is a read and a write of the wineserver's,
  // as it is a write and a read of the driver's.
  double ServerBeyondDriver() const { return server < 0 || driver < 0 ? -1 : server - driver; }
};

// What a stretch made: the difference of two readings of the calls so far,
// each field negative where either reading is.
inline Calls CallsBetween(const Calls& before, const Calls& after) {
  auto between = [](double a, double b) { return a < 0 || b < 0 ? -1 : b - a; };
  return {between(before.process, after.process), between(before.server, after.server),
          between(before.driver, after.driver)};
}

// The median of the counts read; negative when none was.
inline double MedianCount(const std::vector<double>& counts) { return counts.empty() ? -1 : SpreadOf(counts).median; }

// The calls over a stretch per tick of `tickMs`; negative when not read.
inline double PerTick(double calls, double stretchMs, double tickMs) {
  return calls < 0 || stretchMs <= 0 ? -1 : calls * tickMs / stretchMs;
}

// ---- Idle (figure_idle.cpp)

constexpr double kIdleCallLimit = 0.5;  // calls a tick over the timer + pointer reads
// Where no count can be read (Windows), the CPU decides.
constexpr double kIdleLimit = 1.10;  // x the timer + pointer reads

// One program's stretch, counted.
struct IdleCount {
  Calls calls;
  double stretchMs = 0;
};

// What each of the three programs of a round used alone in its stretch: CPU
// ms, and the calls of the same stretch.
struct IdleRound {
  double timerMs = -1;    // the bare 50 ms timer
  double pointerMs = -1;  // the timer + the two pointer reads of a tick
  double programMs = -1;  // Quillfinch
  IdleCount timer, pointer, program;
};

// Calls a tick: the program's process, the wineserver beyond the driver's
// own requests, and the driver, asleep through the stretch but for its
// readings at the ends.
struct TickCalls {
  double process = -1, server = -1, driver = -1;
};

inline TickCalls CallsPerTick(const IdleCount& c, double tickMs) {
  return {PerTick(c.calls.process, c.stretchMs, tickMs), PerTick(c.calls.ServerBeyondDriver(), c.stretchMs, tickMs),
          PerTick(c.calls.driver, c.stretchMs, tickMs)};
}

struct IdleVerdict {
  Spread ratio;          // CPU: Quillfinch over the timer + pointer reads, of the rounds
  double timerOnly = 0;  // the median of Quillfinch over the timer only
  size_t rounds = 0;     // the rounds whose reference used measurable CPU
  // Calls a tick in each program's stretches, the medians of the rounds
  // counted.
  TickCalls timer, pointer, program;
  Spread over;           // Quillfinch's process less the pointer reference's, of the rounds
  size_t counted = 0;    // the rounds in which all three were counted
  bool byCount = false;  // the verdict rests on the count, not on the CPU
  std::string verdict;   // on the median of `over`, or else of `ratio`
};

inline IdleVerdict JudgeIdle(const std::vector<IdleRound>& rounds, double tickMs) {
  std::vector<double> ratios, timerRatios, over;
  std::vector<TickCalls> timer, pointer, program;
  for (const IdleRound& r : rounds) {
    if (r.pointerMs > 0) ratios.push_back(r.programMs / r.pointerMs);
    if (r.timerMs > 0) timerRatios.push_back(r.programMs / r.timerMs);
    const TickCalls t = CallsPerTick(r.timer, tickMs), p = CallsPerTick(r.pointer, tickMs),
                    m = CallsPerTick(r.program, tickMs);
    if (t.process < 0 || p.process < 0 || m.process < 0) continue;
    timer.push_back(t);
    pointer.push_back(p);
    program.push_back(m);
    over.push_back(m.process - p.process);
  }
  auto medians = [](const std::vector<TickCalls>& calls) {
    std::vector<double> process, server, driver;
    for (const TickCalls& c : calls) {
      process.push_back(c.process);
      if (c.server >= 0) server.push_back(c.server);
      if (c.driver >= 0) driver.push_back(c.driver);
    }
    return TickCalls{MedianCount(process), MedianCount(server), MedianCount(driver)};
  };
  IdleVerdict v;
  v.rounds = ratios.size();
  v.counted = over.size();
  v.byCount = !over.empty();
  if (!ratios.empty()) {
    v.ratio = SpreadOf(ratios);
    v.timerOnly = timerRatios.empty() ? 0 : SpreadOf(timerRatios).median;
  }
  if (v.byCount) {
    v.timer = medians(timer);
    v.pointer = medians(pointer);
    v.program = medians(program);
    v.over = SpreadOf(over);
    v.verdict = Judge({{v.over.median, Bound::kAtMost, kIdleCallLimit, "%.1f calls a tick"}});
  } else if (!ratios.empty()) {
    v.verdict = Judge({{v.ratio.median, Bound::kAtMost, kIdleLimit, "%.0f %%", 100}});
  } else {
    v.verdict = kNotMeasured;
  }
  return v;
}

// ---- Cost while shown (figure_shown.cpp)

constexpr double kPassCallLimit = 1;     // calls a pass over the floor's
constexpr double kPassRateFloor = 0.90;  // x the floor's passes a second
// Where no count can be read (Windows), the CPU decides.
constexpr double kPerPassLimit = 1.10;  // x the floor's cost per pass

// Calls a pass of a run: the program's process, and the wineserver beyond
// the driver's own requests; negative when not read.
struct PassCalls {
  double process = -1, server = -1;
};

// What the shown stretch made less what the hidden one makes in as long,
// over the passes of the shown stretch.
inline PassCalls CallsPerPass(const Calls& shown, double shownMs, const Calls& hidden, double hiddenMs, long passes) {
  PassCalls c;
  if (passes <= 0 || shownMs <= 0 || hiddenMs <= 0) return c;
  auto perPass = [&](double inShown, double inHidden) {
    return inShown < 0 || inHidden < 0 ? -1 : (inShown - inHidden * shownMs / hiddenMs) / static_cast<double>(passes);
  };
  c.process = perPass(shown.process, hidden.process);
  c.server = perPass(shown.ServerBeyondDriver(), hidden.ServerBeyondDriver());
  return c;
}

// One program's run while shown, as far as the verdict takes it.
struct ShownFigures {
  bool measured = false;
  double perPassMs = -1;       // program + wineserver CPU per pass
  double share = -1;           // the same, in % of a core over the stretch
  double passesPerSecond = 0;  // the passes the driver counted from outside
  PassCalls calls{};
};

// The two runs of a round, one after the other, which meet the same load.
struct ShownRound {
  ShownFigures program, floor;
};

// What a round gives: Quillfinch over the pass floor.
struct ShownRatios {
  bool known = false;  // both runs measured, the floor's figures above 0
  double perPass = 0, perSecond = 0, passRate = 0;
  bool counted = false;  // both runs measured and counted
  double callsOver = 0;  // Quillfinch's calls a pass less the floor's
};

inline ShownRatios RatiosOf(const ShownRound& r) {
  const ShownFigures& m = r.program;
  const ShownFigures& f = r.floor;
  ShownRatios ratios;
  if (!m.measured || !f.measured) return ratios;
  ratios.counted = m.calls.process >= 0 && f.calls.process >= 0;
  if (ratios.counted) ratios.callsOver = m.calls.process - f.calls.process;
  if (f.perPassMs <= 0 || f.share <= 0 || f.passesPerSecond <= 0) return ratios;
  ratios.known = true;
  ratios.perPass = m.perPassMs / f.perPassMs;
  ratios.perSecond = m.share / f.share;
  ratios.passRate = m.passesPerSecond / f.passesPerSecond;
  return ratios;
}

// The run at the first quartile of the cost per pass of those measured (of
// nine, the third cheapest): its index, or -1 when none was measured.
inline int QuartileRun(const std::vector<ShownFigures>& runs) {
  std::vector<int> measured;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].measured) measured.push_back(static_cast<int>(i));
  }
  if (measured.empty()) return -1;
  std::stable_sort(measured.begin(), measured.end(),
                   [&](int a, int b) { return runs[a].perPassMs < runs[b].perPassMs; });
  return measured[(measured.size() - 1) / 4];
}

// The medians of the calls a pass of the runs counted.
inline PassCalls MedianCalls(const std::vector<ShownFigures>& runs) {
  std::vector<double> process, server;
  for (const ShownFigures& r : runs) {
    if (!r.measured) continue;
    if (r.calls.process >= 0) process.push_back(r.calls.process);
    if (r.calls.server >= 0) server.push_back(r.calls.server);
  }
  return {MedianCount(process), MedianCount(server)};
}

struct ShownVerdict {
  int programRun = -1, floorRun = -1;   // the quartile runs, by their round
  double ratio = 0;                     // CPU: the program's quartile run per pass over the floor's
  Spread perPass, perSecond, passRate;  // the ratios of the rounds
  size_t rounds = 0;                    // the rounds that gave ratios
  PassCalls program, floor;             // calls a pass, the medians of each program's runs
  Spread callsOver;                     // Quillfinch's calls a pass less the floor's, of the rounds
  size_t counted = 0;                   // the rounds in which both runs were counted
  bool byCount = false;                 // the verdict rests on the count, not on the CPU
  std::string verdict;                  // on the median calls over and passes a second (or the CPU ratio)
};

inline ShownVerdict JudgeShown(const std::vector<ShownRound>& rounds) {
  std::vector<ShownFigures> programs, floors;
  std::vector<double> perPass, perSecond, passRate, callsOver;
  for (const ShownRound& r : rounds) {
    programs.push_back(r.program);
    floors.push_back(r.floor);
    const ShownRatios ratios = RatiosOf(r);
    if (ratios.counted) callsOver.push_back(ratios.callsOver);
    if (!ratios.known) continue;
    perPass.push_back(ratios.perPass);
    perSecond.push_back(ratios.perSecond);
    passRate.push_back(ratios.passRate);
  }
  ShownVerdict v;
  v.programRun = QuartileRun(programs);
  v.floorRun = QuartileRun(floors);
  v.rounds = perPass.size();
  if (v.programRun < 0 || v.floorRun < 0 || floors[v.floorRun].perPassMs <= 0 || perPass.empty()) {
    v.verdict = kNotMeasured;
    return v;
  }
  v.ratio = programs[v.programRun].perPassMs / floors[v.floorRun].perPassMs;
  v.perPass = SpreadOf(perPass);
  v.perSecond = SpreadOf(perSecond);
  v.passRate = SpreadOf(passRate);
  const Bound passes{v.passRate.median, Bound::kAtLeast, kPassRateFloor, "%.2f x passes a second"};
  v.counted = callsOver.size();
  v.byCount = !callsOver.empty();
  if (!v.byCount) {
    v.verdict = Judge({{v.ratio, Bound::kAtMost, kPerPassLimit, "%.2f x per pass"}, passes});
    return v;
  }
  v.program = MedianCalls(programs);
  v.floor = MedianCalls(floors);
  v.callsOver = SpreadOf(callsOver);
  v.verdict = Judge({{v.callsOver.median, Bound::kAtMost, kPassCallLimit, "%.1f calls a pass"}, passes});
  return v;
}

// ---- Reaction (figure_reaction.cpp)

constexpr double kShowAllowanceMs = 15;  // after the floor of Sensitivity - 1 ticks

// One trial: whether the overlay showed and hid, and how long after the
// floor (the show) or after the tick that lowered the level (the hide).
struct ReactionTrial {
  bool shown = false, hidden = false;
  double showLateMs = 0, hideLateMs = 0;
};

struct EdgeVerdict {
  size_t count = 0;  // the trials it showed (hid) in
  double median = 0, worst = 0;
  std::string verdict;
};

struct ReactionVerdict {
  EdgeVerdict show, hide;
};

// A bound is kept only if the worst trial keeps it; the median is judged too.
inline std::string MedianAndWorstVerdict(double median, double worst, double bound) {
  if (worst <= bound) return "met by the median and the worst";
  if (median <= bound) return Format("median met; worst missed by %.1f ms", worst - bound);
  return Format("missed by %.1f ms (median), %.1f ms (worst)", median - bound, worst - bound);
}

// The hide is bound to one tick of `tickMs`. No show in any trial: neither
// is measured; shows without a hide: the hide missed.
inline ReactionVerdict JudgeReaction(const std::vector<ReactionTrial>& trials, double tickMs) {
  std::vector<double> showLate, hideLate;
  for (const ReactionTrial& t : trials) {
    if (t.shown) showLate.push_back(t.showLateMs);
    if (t.hidden) hideLate.push_back(t.hideLateMs);
  }
  auto judged = [](const std::vector<double>& late, double bound) {
    EdgeVerdict l;
    l.count = late.size();
    l.median = Median(late);
    l.worst = *std::max_element(late.begin(), late.end());
    l.verdict = MedianAndWorstVerdict(l.median, l.worst, bound);
    return l;
  };
  ReactionVerdict v;
  if (showLate.empty()) {
    v.show.verdict = v.hide.verdict = kNotMeasured;
    return v;
  }
  v.show = judged(showLate, kShowAllowanceMs);
  if (hideLate.empty()) {
    v.hide.verdict = "missed";
  } else {
    v.hide = judged(hideLate, tickMs);
  }
  return v;
}

// ---- Start-up (figure_startup.cpp)

constexpr double kStartupLimit = 1.2;  // x the bare tray program

// A pair of starts, one of each program: process start to the icon held by
// the shell, in ms; negative when the icon was not seen.
struct StartPair {
  double programMs = -1, referenceMs = -1;
};

struct StartupVerdict {
  Spread program, reference, ratio;  // the starts of each, and the pairs' ratios
  size_t programStarts = 0, referenceStarts = 0, pairs = 0;
  double fastest = 0;   // Quillfinch's fastest start
  std::string problem;  // why there is no figure; empty when there is one
  std::string verdict;  // on the median of the pairs' ratios
};

inline StartupVerdict JudgeStartup(const std::vector<StartPair>& pairs) {
  std::vector<double> program, reference, ratios;
  for (const StartPair& p : pairs) {
    if (p.programMs >= 0) program.push_back(p.programMs);
    if (p.referenceMs >= 0) reference.push_back(p.referenceMs);
    if (p.programMs > 0 && p.referenceMs > 0) ratios.push_back(p.programMs / p.referenceMs);
  }
  StartupVerdict v;
  v.programStarts = program.size();
  v.referenceStarts = reference.size();
  v.pairs = ratios.size();
  v.verdict = kNotMeasured;
  if (reference.empty()) {
    v.problem = "the reference's icon was not seen";
    return v;
  }
  v.reference = SpreadOf(reference);
  if (ratios.empty()) {
    v.problem = "no tray icon seen";
    return v;
  }
  v.program = SpreadOf(program);
  v.fastest = *std::min_element(program.begin(), program.end());
  v.ratio = SpreadOf(ratios);
  v.verdict = Judge({{v.ratio.median, Bound::kAtMost, kStartupLimit, "%.0f %%", 100}});
  return v;
}

// ---- Footprint (figure_footprint.cpp)

// The limit that tools/small-exe-check holds every cross build to.
constexpr double kExeLimitKiB = 256;

inline std::string ExeSizeVerdict(double bytes) {
  return Judge({{bytes / 1024, Bound::kAtMost, kExeLimitKiB, "%.0f KiB"}});
}

inline std::string ImportsVerdict(bool allFromSystem) { return allFromSystem ? "met" : "missed"; }

constexpr double kGrowthLimitKiB = 0.5;  // per cycle
constexpr size_t kStretches = 10;

struct MemoryVerdict {
  double growth = 0;              // the growth that goes on, per cycle
  std::vector<double> stretches;  // each stretch's growth per cycle
  double highest = 0;             // the highest of them
  std::string verdict;            // on the growth that goes on
};

// The private memory after each cycle from the end of the warm-up on.
inline MemoryVerdict JudgeMemory(const std::vector<double>& cycles, const std::vector<double>& privateKiB) {
  MemoryVerdict v;
  v.growth = GrowthThatGoesOn(cycles, privateKiB, kStretches);
  v.stretches = StretchGrowths(cycles, privateKiB, kStretches);
  if (v.stretches.empty()) {
    v.verdict = kNotMeasured;
    return v;
  }
  v.highest = *std::max_element(v.stretches.begin(), v.stretches.end());
  v.verdict = Judge({{v.growth, Bound::kAtMost, kGrowthLimitKiB, "%.2f KiB per cycle"}});
  return v;
}

}  // namespace bench
