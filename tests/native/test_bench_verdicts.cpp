// The bench's verdicts from made-up rounds: each target met at its limit and
// missed one step past it, every ratio the right way up (a worker at 0.8 x
// the floor's passes misses, one twice as costly as the timer misses), the
// median of an even count the mean of the middle two, and what is told when
// a figure could not be taken. A run of the bench on a quiet machine meets
// every target, so only these cases tell a verdict that reads "met" wrongly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/verdicts.h"

namespace {

using bench::Bound;

// A bound gives the measured value, its direction, the limit, a format for the miss and an
// optional scale. The miss is the distance past the limit times the scale, so 1.15 against at most
// 1.10 with scale 100 reads (1.15 - 1.10) * 100 = 5 %. Bounds that are met leave no trace in the
// text, and several misses are joined by "and" in the order given.
TEST(BenchVerdicts, BoundsAreKeptAtTheirLimitAndMissedWordedByHowFar) {
  const struct {
    const char* what;
    // An empty list is judged "met", so a caller that has no figures must report that itself
    // instead of passing no bounds.
    std::vector<Bound> bounds;
    std::string verdict;
  } cases[] = {
      {"none", {}, "met"},
      {"at most, at the limit", {{1.10, Bound::kAtMost, 1.10, "%.2f x"}}, "met"},
      {"at most, below", {{0.5, Bound::kAtMost, 1.10, "%.2f x"}}, "met"},
      {"at most, one step over", {{1.11, Bound::kAtMost, 1.10, "%.2f x"}}, "missed by 0.01 x"},
      {"at least, at the limit", {{0.90, Bound::kAtLeast, 0.90, "%.2f x"}}, "met"},
      {"at least, one step under", {{0.89, Bound::kAtLeast, 0.90, "%.2f x"}}, "missed by 0.01 x"},
      {"scaled into percent", {{1.15, Bound::kAtMost, 1.10, "%.0f %%", 100}}, "missed by 5 %"},
      {"the first of two missed",
       {{2, Bound::kAtMost, 1, "%.0f a"}, {2, Bound::kAtLeast, 1, "%.0f b"}},
       "missed by 1 a"},
      {"two missed, in their order",
       {{2, Bound::kAtMost, 1, "%.0f a"}, {0, Bound::kAtLeast, 3, "%.0f b"}},
       "missed by 1 a and 3 b"},
  };
  for (const auto& c : cases) EXPECT_EQ(bench::Judge(c.bounds), c.verdict) << c.what;
}

// A round of CPU times alone, as on Windows, where no count is read.
bench::IdleRound Cpu(double timerMs, double pointerMs, double programMs) {
  // The three call counts keep their defaults, which the judge reads as "not counted". The tests
  // below rely on this to reach the verdict by CPU time.
  bench::IdleRound r;
  r.timerMs = timerMs;
  r.pointerMs = pointerMs;
  r.programMs = programMs;
  return r;
}

// Where no count was read, the CPU ratio decides.
TEST(BenchVerdicts, IdleCpuIsQuillfinchOverTheTimerAndPointerReadsTheMedianOfTheRounds) {
  // Each round gives the ratio programMs / pointerMs, and the median of these may be at most 1.10:
  // 111 / 100 = 1.11 is missed by 1 %. timerMs takes no part in it. A round with pointerMs 0 has
  // no ratio and drops out; when no round is left the verdict is kNotMeasured and the median 0.
  const struct {
    const char* what;
    std::vector<bench::IdleRound> rounds;  // timer, timer + pointer reads, Quillfinch
    std::string verdict;
    double median;
  } cases[] = {
      {"as cheap as the reference", {Cpu(50, 100, 100)}, "met", 1.00},
      {"at the limit", {Cpu(50, 100, 110)}, "met", 1.10},
      {"one percent over", {Cpu(50, 100, 111)}, "missed by 1 %", 1.11},
      {"cheaper than the reference", {Cpu(50, 100, 80)}, "met", 0.80},
      {"dearer than the reference", {Cpu(50, 100, 130)}, "missed by 20 %", 1.30},
      {"two rounds: the mean of both", {Cpu(50, 100, 100), Cpu(50, 100, 130)}, "missed by 5 %", 1.15},
      {"three rounds: the middle one", {Cpu(50, 100, 200), Cpu(50, 100, 90), Cpu(50, 100, 105)}, "met", 1.05},
      {"four rounds: the mean of the middle two",
       {Cpu(50, 100, 90), Cpu(50, 100, 140), Cpu(50, 100, 100), Cpu(50, 100, 120)},
       "met",
       1.10},
      {"a round whose reference used nothing is left out", {Cpu(50, 0, 100), Cpu(50, 100, 105)}, "met", 1.05},
      {"no round with a reference that used CPU", {Cpu(0, 0, 100)}, bench::kNotMeasured, 0},
      {"no round", {}, bench::kNotMeasured, 0},
  };
  for (const auto& c : cases) {
    // The second argument is the length of a tick in milliseconds. It matters only where calls are
    // counted, as it turns a stretch's length into a number of ticks.
    const bench::IdleVerdict v = bench::JudgeIdle(c.rounds, 50);
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    EXPECT_DOUBLE_EQ(v.ratio.median, c.median) << c.what;
    EXPECT_FALSE(v.byCount) << c.what;
  }
  // The second round's timer is 80 so that dividing round by round shows: 140 / 80 = 1.75, and the
  // median of the four is 1.9. Had the timer been 50 there too, that ratio would be 2.8 and the
  // median 2.2.
  const bench::IdleVerdict four =
      bench::JudgeIdle({Cpu(50, 100, 90), Cpu(80, 100, 140), Cpu(50, 100, 100), Cpu(50, 100, 120)}, 50);
  EXPECT_EQ(four.rounds, 4u);
  // Quartiles are interpolated between the sorted ratios 0.9, 1.0, 1.2 and 1.4. The lower one lies
  // at position 0.25 * 3 = 0.75, so 0.9 + 0.75 * 0.1 = 0.975; the upper one at 2.25, so 1.2 + 0.25
  // * 0.2 = 1.25.
  EXPECT_DOUBLE_EQ(four.ratio.lower, 0.975);
  EXPECT_DOUBLE_EQ(four.ratio.upper, 1.25);
  EXPECT_DOUBLE_EQ(four.timerOnly, 1.9) << "the median of 1.8, 1.75, 2, 2.4 over the timer alone";
}

// A stretch of 20 s, 400 ticks of 50 ms, with its process's calls, the
// wineserver's and the driver's.
bench::IdleCount Counted(double process, double server = -1, double driver = -1, double stretchMs = 20000) {
  // A count of -1 means that it was not read, which differs from a count of 0. With the default
  // stretch, calls a tick are the count over 400, so 10000 calls are 25 a tick.
  return {{process, server, driver}, stretchMs};
}

// A round whose stretches were counted: the timer, the pointer reference
// and Quillfinch, each at 100 ms of CPU.
bench::IdleRound CountedRound(double timer, double pointer, double program) {
  // Equal CPU times make the CPU ratio exactly 1.0, which is met. A miss in a round built here can
  // therefore come from the counts alone.
  return {100, 100, 100, Counted(timer), Counted(pointer), Counted(program)};
}

// The judged figure is the program's calls a tick less the pointer reference's, round by round,
// and its median may be at most 0.5. For 10240 against 10000 calls that is 25.6 - 25 = 0.6, missed
// by 0.1. In the row where the CPU does not decide, the program uses three times the reference's
// CPU and still meets the target.
TEST(BenchVerdicts, IdleIsQuillfinchsCallsATickOverThePointerReferencesWithinHalfACall) {
  const struct {
    const char* what;
    // Each stretch is divided by its own number of ticks: 5000 calls in 10 s are 5000 / 200 = 25 a
    // tick, the same as 10000 in 20 s. Comparing raw counts would show a difference that is not
    // there.
    std::vector<bench::IdleRound> rounds;
    std::string verdict;
    // The difference keeps its sign, so a program with fewer calls gives a negative figure: 9000 /
    // 400 - 25 = -2.5.
    double over;
  } cases[] = {
      {"at the reference", {CountedRound(2800, 10000, 10000)}, "met", 0},
      {"a tick more in its stretch", {CountedRound(2800, 10000, 10025)}, "met", 0.0625},
      {"half a call a tick more: at the limit", {CountedRound(2800, 10000, 10200)}, "met", 0.5},
      {"a step past the limit", {CountedRound(2800, 10000, 10240)}, "missed by 0.1 calls a tick", 0.6},
      {"one call a tick more", {CountedRound(2800, 10000, 10400)}, "missed by 0.5 calls a tick", 1},
      {"a third pointer read a tick", {CountedRound(2800, 10000, 13600)}, "missed by 8.5 calls a tick", 9},
      {"fewer calls than the reference", {CountedRound(2800, 10000, 9000)}, "met", -2.5},
      {"the CPU does not decide", {{50, 100, 300, Counted(2800), Counted(10000), Counted(10000)}}, "met", 0},
      {"each per tick of its own stretch",
       {{100, 100, 100, Counted(1400, -1, -1, 10000), Counted(10000), Counted(5000, -1, -1, 10000)}},
       "met",
       0},
      {"three rounds: the middle one",
       {CountedRound(2800, 10000, 10000), CountedRound(2800, 10000, 10400), CountedRound(2800, 10000, 10100)},
       "met",
       0.25},
      {"two rounds: the mean of both",
       {CountedRound(2800, 10000, 10080), CountedRound(2800, 10000, 10400)},
       "missed by 0.1 calls a tick",
       0.6},
      {"a round not counted is left out", {CountedRound(2800, 10000, -1), CountedRound(2800, 10000, 10000)}, "met", 0},
      {"a round without the reference's count is left out",
       {CountedRound(2800, -1, 10000), CountedRound(2800, 10000, 10400)},
       "missed by 0.5 calls a tick",
       1},
  };
  for (const auto& c : cases) {
    const bench::IdleVerdict v = bench::JudgeIdle(c.rounds, 50);
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    // Quotients such as 10240 / 400 have no exact binary form, and subtracting 25 magnifies the
    // rounding error relative to the result, hence a tolerance instead of EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(v.over.median, c.over, 1e-9) << c.what;
    // One round with both counts is enough to decide by count. The rows with a round left out hold
    // this, since their other round alone carries the verdict.
    EXPECT_TRUE(v.byCount) << c.what;
  }
  // With no round counted the CPU decides: Quillfinch at 1.30 x misses.
  const bench::IdleVerdict cpu = bench::JudgeIdle({{50, 100, 130, Counted(-1), Counted(-1), Counted(-1)}}, 50);
  EXPECT_FALSE(cpu.byCount);
  EXPECT_EQ(cpu.verdict, "missed by 20 %");
}

TEST(BenchVerdicts, IdleGivesEachProgramsCallsATickAndTheWineserversBeyondTheDriversOwn) {
  // The server figure is the wineserver's count less the driver's, over the ticks. The timer's
  // first round gives (3400 - 100) / 400 = 8.25 and its second (3800 - 200) / 400 = 9. The
  // program's second stretch has 200 ticks, so it gives (5100 - 50) / 200 = 25.25.
  const bench::IdleVerdict v = bench::JudgeIdle(
      {
          // Two rounds of 20 s; the third program's stretch in the second
          // round was 10 s. The wineserver's calls less the driver's.
          {50, 100, 100, Counted(2800, 3400, 100), Counted(10000, 10200, 120), Counted(10000, 10500, 100)},
          {60, 100, 110, Counted(2800, 3800, 200), Counted(10400, 10200, 80), Counted(5000, 5100, 50, 10000)},
      },
      50);
  EXPECT_EQ(v.counted, 2u);
  EXPECT_DOUBLE_EQ(v.timer.process, 7);
  EXPECT_DOUBLE_EQ(v.pointer.process, 25.5) << "the mean of 25 and 26";
  EXPECT_DOUBLE_EQ(v.program.process, 25);
  EXPECT_NEAR(v.timer.server, 8.625, 1e-9) << "the mean of 8.25 and 9";
  EXPECT_NEAR(v.pointer.server, 25.25, 1e-9) << "the mean of 25.2 and 25.3";
  EXPECT_NEAR(v.program.server, 25.625, 1e-9) << "the mean of 26 and 25.25, the second of 10 s";
  EXPECT_DOUBLE_EQ(v.timer.driver, 0.375) << "the mean of 0.25 and 0.5";
  EXPECT_DOUBLE_EQ(v.program.driver, 0.25);
  // The first round gives 25 - 25 = 0; the second gives 5000 / 200 - 10400 / 400 = 25 - 26 = -1.
  // The quartiles below lie a quarter of the way in from each end.
  EXPECT_DOUBLE_EQ(v.over.median, -0.5) << "the mean of 0 and -1";
  EXPECT_DOUBLE_EQ(v.over.lower, -0.75);
  EXPECT_DOUBLE_EQ(v.over.upper, -0.25);
  // The CPU ratio is worked out even when the counts decide: the median of 100 / 100 and 110 /
  // 100.
  EXPECT_DOUBLE_EQ(v.ratio.median, 1.05) << "the CPU stands beside";
  EXPECT_EQ(v.verdict, "met");
  // Without the driver's count the wineserver's is not given.
  const bench::IdleVerdict noDriver =
      bench::JudgeIdle({{100, 100, 100, Counted(2800, 3300), Counted(10000, 10100), Counted(10000, 10100)}}, 50);
  // The missing driver count spoils only the figure that needs it. The process's own calls are
  // still given, 10000 / 400 = 25.
  EXPECT_DOUBLE_EQ(noDriver.program.server, -1);
  EXPECT_DOUBLE_EQ(noDriver.program.process, 25);
}

bench::ShownFigures Measured(double perPassMs, double passesPerSecond, double share = 20) {
  // The calls keep their default and so read as not counted, which leaves the cost per pass to
  // decide.
  return {true, perPassMs, share, passesPerSecond};
}

// Value-initialised figures stand for a run that was not measured. A round holding one on either
// side yields no ratio.
const bench::ShownFigures kNotRun{};

// Two bounds apply together: the program's cost per pass over the floor's, at most 1.10, and its
// passes a second over the floor's, at least 0.90. The second catches a worker that is cheap per
// pass because it does fewer: 56 / 70 = 0.80 is missed by 0.10 although the costs are equal.
TEST(BenchVerdicts, ShownIsTheCostPerPassAndThePassesASecondAgainstTheFloor) {
  const struct {
    const char* what;
    std::vector<bench::ShownRound> rounds;  // Quillfinch's run, the floor's
    std::string verdict;
  } cases[] = {
      {"the floor's cost and passes", {{Measured(3.6, 70), Measured(3.6, 70)}}, "met"},
      {"at the cost limit", {{Measured(1.1, 70), Measured(1.0, 70)}}, "met"},
      {"one step over the cost limit", {{Measured(1.11, 70), Measured(1.0, 70)}}, "missed by 0.01 x per pass"},
      {"cheaper than the floor", {{Measured(0.8, 70), Measured(1.0, 70)}}, "met"},
      {"a worker at 0.8 x the floor's passes",
       {{Measured(1.0, 56), Measured(1.0, 70)}},
       "missed by 0.10 x passes a second"},
      {"a worker at 1.0 x the floor's passes", {{Measured(1.0, 70), Measured(1.0, 70)}}, "met"},
      {"at the passes' floor", {{Measured(1.0, 90), Measured(1.0, 100)}}, "met"},
      {"one step under the passes' floor",
       {{Measured(1.0, 89), Measured(1.0, 100)}},
       "missed by 0.01 x passes a second"},
      {"more passes than the floor", {{Measured(1.0, 125), Measured(1.0, 100)}}, "met"},
      {"both missed",
       {{Measured(1.3, 80), Measured(1.0, 100)}},
       "missed by 0.20 x per pass and 0.10 x passes a second"},
      {"passes: the mean of the middle two of two rounds",
       {{Measured(1.0, 84), Measured(1.0, 100)}, {Measured(1.0, 90), Measured(1.0, 100)}},
       "missed by 0.03 x passes a second"},
      {"passes: two rounds whose mean meets the floor",
       {{Measured(1.0, 80), Measured(1.0, 100)}, {Measured(1.0, 100), Measured(1.0, 100)}},
       "met"},
      {"a round without the floor gives no ratios",
       {{Measured(1.0, 50), kNotRun}, {Measured(1.0, 95), Measured(1.0, 100)}},
       "met"},
      {"the program never measured", {{kNotRun, Measured(1.0, 70)}}, bench::kNotMeasured},
      {"the floor never measured", {{Measured(1.0, 70), kNotRun}}, bench::kNotMeasured},
      {"no round", {}, bench::kNotMeasured},
  };
  for (const auto& c : cases) EXPECT_EQ(bench::JudgeShown(c.rounds).verdict, c.verdict) << c.what;
}

TEST(BenchVerdicts, ShownTakesEachProgramsRunAtTheFirstQuartileOfTheCostPerPass) {
  // Nine rounds; the third cheapest of each program stands for it, whatever
  // the round it came in.
  const double program[] = {5.0, 4.0, 9.0, 3.0, 8.0, 1.5, 7.0, 6.0, 2.0};
  // The same rank falls in different rounds: the program's 3.0 is at index 3, the floor's at index
  // 4. A ratio taken within one round, such as 3.0 / 8.0 at index 3, would not give the expected
  // 1.0.
  const double floors[] = {2.0, 9.0, 1.0, 8.0, 3.0, 7.0, 4.0, 6.0, 5.0};
  std::vector<bench::ShownRound> rounds;
  for (int i = 0; i < 9; ++i) rounds.push_back({Measured(program[i], 70), Measured(floors[i], 70)});
  const bench::ShownVerdict v = bench::JudgeShown(rounds);
  // The run is a zero-based index into the rounds, not a rank or a cost.
  EXPECT_EQ(v.programRun, 3) << "3.0, after 1.5 and 2.0";
  EXPECT_EQ(v.floorRun, 4) << "3.0, after 1.0 and 2.0";
  EXPECT_DOUBLE_EQ(v.ratio, 1.0);
  EXPECT_EQ(v.verdict, "met");
  EXPECT_EQ(v.rounds, 9u);
  EXPECT_DOUBLE_EQ(v.passRate.median, 1.0);
  // Runs that were not measured are no candidates.
  rounds[3].program = kNotRun;  // 3.0
  // Rounds 3 and 4 each lose one side, so each program keeps eight candidates while only seven
  // rounds have both. The rank follows the number of candidates, a quarter of it rounded up: the
  // third of nine, the second of eight, the first of one.
  rounds[4].floor = kNotRun;    // 3.0
  const bench::ShownVerdict fewer = bench::JudgeShown(rounds);
  EXPECT_EQ(fewer.programRun, 8) << "of eight, the second cheapest: 2.0";
  EXPECT_EQ(fewer.floorRun, 0) << "of eight, the second cheapest: 2.0";
  EXPECT_EQ(fewer.rounds, 7u);
  EXPECT_EQ(bench::QuartileRun({Measured(4, 70)}), 0);
  // Index 0 is a valid answer, so -1 tells that no run was measured. Callers must test for it
  // before they use it as an index.
  EXPECT_EQ(bench::QuartileRun({kNotRun}), -1);
}

// A run with its calls a pass counted, at the floor's CPU and passes
// unless given.
bench::ShownFigures CountedRun(double callsPerPass, double perPassMs = 3.6, double passesPerSecond = 70) {
  // Starts from a measured run and adds the process's and the wineserver's calls a pass. The
  // latter is the same 360 in each run, so it cannot tell the program from the floor.
  bench::ShownFigures f = Measured(perPassMs, passesPerSecond);
  f.calls = {callsPerPass, 360};
  return f;
}

// With counts, the program's calls a pass may exceed the floor's by at most 1, by the median over
// the rounds that have both. The cost per pass then no longer decides, as 5.0 against 3.6 ms is
// met, but the passes a second are still held to 0.90 of the floor's.
TEST(BenchVerdicts, ShownIsTheCallsAPassWithinOneOfTheFloorsAndThePassesASecond) {
  const struct {
    const char* what;
    std::vector<bench::ShownRound> rounds;  // Quillfinch's run, the floor's
    std::string verdict;
    // The judged difference uses paired rounds, while the two medians after it use each program's
    // own counted runs. In the row whose floor was not counted, the program's median is (140 +
    // 130) / 2 = 135, yet the difference is 0, from the second round alone.
    double over;
    // What the table gives for each: the median of its runs' calls a pass,
    // of those that were counted.
    double programCalls, floorCalls;
  } cases[] = {
      {"the floor's calls", {{CountedRun(130), CountedRun(130)}}, "met", 0, 130, 130},
      {"one call a pass more: at the limit", {{CountedRun(131), CountedRun(130)}}, "met", 1, 131, 130},
      {"a step past the limit", {{CountedRun(131.1), CountedRun(130)}}, "missed by 0.1 calls a pass", 1.1, 131.1, 130},
      {"a request more a pass, two calls",
       {{CountedRun(132), CountedRun(130)}},
       "missed by 1.0 calls a pass",
       2,
       132,
       130},
      {"fewer calls than the floor", {{CountedRun(120), CountedRun(130)}}, "met", -10, 120, 130},
      {"the CPU does not decide", {{CountedRun(130, 5.0), CountedRun(130, 3.6)}}, "met", 0, 130, 130},
      {"the passes a second still do",
       {{CountedRun(130, 3.6, 56), CountedRun(130)}},
       "missed by 0.10 x passes a second",
       0,
       130,
       130},
      {"both missed",
       {{CountedRun(133, 3.6, 56), CountedRun(130)}},
       "missed by 2.0 calls a pass and 0.10 x passes a second",
       3,
       133,
       130},
      {"three rounds: the middle one",
       {{CountedRun(130), CountedRun(130)}, {CountedRun(133), CountedRun(130)}, {CountedRun(130.5), CountedRun(130)}},
       "met",
       0.5,
       130.5,
       130},
      {"two rounds: the mean of both",
       {{CountedRun(130.4), CountedRun(130)}, {CountedRun(132), CountedRun(130)}},
       "missed by 0.2 calls a pass",
       1.2,
       131.2,
       130},
      // A run measured but not counted reads -1: no count, and no part of the
      // floor's median (which would read 64.5).
      {"a round whose floor was not counted is left out",
       {{CountedRun(140), Measured(3.6, 70)}, {CountedRun(130), CountedRun(130)}},
       "met",
       0,
       135,
       130},
      {"a round whose program was not measured is left out",
       {{bench::ShownFigures{false, -1, -1, 0, {140, 360}}, CountedRun(130)}, {CountedRun(130), CountedRun(130)}},
       "met",
       0,
       130,
       130},
  };
  for (const auto& c : cases) {
    const bench::ShownVerdict v = bench::JudgeShown(c.rounds);
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    EXPECT_NEAR(v.callsOver.median, c.over, 1e-9) << c.what;
    EXPECT_TRUE(v.byCount) << c.what;
    EXPECT_NEAR(v.program.process, c.programCalls, 1e-9) << c.what;
    EXPECT_NEAR(v.floor.process, c.floorCalls, 1e-9) << c.what;
  }
  // Where no round was counted the CPU per pass decides.
  EXPECT_EQ(bench::JudgeShown({{Measured(1.3, 70), Measured(1.0, 70)}}).verdict, "missed by 0.20 x per pass");
  EXPECT_FALSE(bench::JudgeShown({{Measured(1.3, 70), Measured(1.0, 70)}}).byCount);
}

TEST(BenchVerdicts, ShownCallsAPassAreTheShownStretchsLessTheHiddenOnesOverItsPasses) {
  // 6 s shown, 5 s hidden: the hidden stretch's calls count 1.2 times.
  const bench::Calls shown{56000, 200000, 45000}, hidden{1000, 40000, 28000};
  // The hidden stretch is scaled to the shown one's length before it is taken off, 6000 / 5000 =
  // 1.2, because the two need not last equally long. The remainder is divided by the 400 passes.
  const bench::PassCalls c = bench::CallsPerPass(shown, 6000, hidden, 5000, 400);
  EXPECT_DOUBLE_EQ(c.process, 137) << "(56000 - 1200) / 400";
  EXPECT_DOUBLE_EQ(c.server, 351.5) << "((200000 - 45000) - (40000 - 28000) * 1.2) / 400";
  const bench::PassCalls noDriver = bench::CallsPerPass({56000, 200000, -1}, 6000, hidden, 6000, 400);
  EXPECT_DOUBLE_EQ(noDriver.process, 137.5);
  EXPECT_DOUBLE_EQ(noDriver.server, -1) << "without the driver's, the wineserver's is not given";
  EXPECT_DOUBLE_EQ(bench::CallsPerPass({-1, 200000, 45000}, 6000, hidden, 6000, 400).process, -1);
  // Zero passes give -1, the mark for a figure that is missing, instead of a division by zero.
  EXPECT_DOUBLE_EQ(bench::CallsPerPass(shown, 6000, hidden, 6000, 0).process, -1) << "no pass seen";
  // A stretch is the difference of two readings.
  const bench::Calls between = bench::CallsBetween({100, 2000, -1}, {350, 1500, 30});
  EXPECT_DOUBLE_EQ(between.process, 250);
  EXPECT_DOUBLE_EQ(between.server, -500);
  EXPECT_DOUBLE_EQ(between.driver, -1);
  // The medians of each program's runs.
  std::vector<bench::ShownRound> rounds;
  for (double calls : {129.5, 130.5, 131.0}) rounds.push_back({CountedRun(calls), CountedRun(calls - 0.5)});
  // The program's 300 must not enter its median, which would become 130.75 instead of 130.5. The
  // floor's 200 does enter the floor's, since that run was measured. Without a pair the round adds
  // nothing to the difference, so three rounds are counted.
  rounds.push_back({bench::ShownFigures{false, -1, -1, 0, {300, 360}}, CountedRun(200)});  // a program not measured
  const bench::ShownVerdict v = bench::JudgeShown(rounds);
  EXPECT_DOUBLE_EQ(v.program.process, 130.5);
  EXPECT_DOUBLE_EQ(v.floor.process, 130.25) << "of 129, 130, 130.5 and 200";
  EXPECT_DOUBLE_EQ(v.program.server, 360);
  EXPECT_EQ(v.counted, 3u);
  EXPECT_DOUBLE_EQ(v.callsOver.median, 0.5);
}

bench::ReactionTrial Trial(double showLateMs, double hideLateMs, bool hidden = true) {
  // When hidden is false, hideLateMs holds no measurement and the judge must ignore it; the rows
  // pass 0 there.
  return {true, hidden, showLateMs, hideLateMs};
}

// Showing may be at most 15 ms late and hiding at most 50, and both the median and the worst trial
// are held to that same limit. Show times of 10 and 20 have the median 15, which is met, and the
// worst 20, missed by 5.0.
TEST(BenchVerdicts, ReactionKeepsItsBoundsByTheMedianAndTheWorstTrial) {
  const struct {
    const char* what;
    std::vector<bench::ReactionTrial> trials;
    // Showing and hiding are judged apart. If something was shown but no trial hid, hiding is
    // "missed"; if nothing was ever shown, both are kNotMeasured. A trial that never hid drops out
    // of the hide figures as long as another one did hide.
    std::string show, hide;
  } cases[] = {
      {"within both",
       {Trial(10, 14), Trial(12, 23)},
       "met by the median and the worst",
       "met by the median and the worst"},
      {"at both bounds", {Trial(15, 50)}, "met by the median and the worst", "met by the median and the worst"},
      {"one step past both",
       {Trial(16, 51)},
       "missed by 1.0 ms (median), 1.0 ms (worst)",
       "missed by 1.0 ms (median), 1.0 ms (worst)"},
      {"one late trial",
       {Trial(10, 10), Trial(11, 11), Trial(20, 60)},
       "median met; worst missed by 5.0 ms",
       "median met; worst missed by 10.0 ms"},
      {"two trials: the median the mean of both",
       {Trial(10, 38), Trial(20, 62)},
       "median met; worst missed by 5.0 ms",
       "median met; worst missed by 12.0 ms"},
      {"a trial that showed and never hid",
       {Trial(10, 0, false), Trial(11, 20)},
       "met by the median and the worst",
       "met by the median and the worst"},
      {"shown, never hidden", {Trial(10, 0, false)}, "met by the median and the worst", "missed"},
      {"never shown", {bench::ReactionTrial{}}, bench::kNotMeasured, bench::kNotMeasured},
      {"no trial", {}, bench::kNotMeasured, bench::kNotMeasured},
  };
  for (const auto& c : cases) {
    const bench::ReactionVerdict v = bench::JudgeReaction(c.trials, 50);
    EXPECT_EQ(v.show.verdict, c.show) << c.what;
    EXPECT_EQ(v.hide.verdict, c.hide) << c.what;
  }
  // A negative lateness is an ordinary value and sorts below 4 and 9. The third trial counts for
  // showing only: if its 0 were taken for a hide time, the hide median would be 10 instead of 20.
  const bench::ReactionVerdict v = bench::JudgeReaction({Trial(4, 30), Trial(-2, 10), Trial(9, 0, false)}, 50);
  EXPECT_EQ(v.show.count, 3u);
  EXPECT_DOUBLE_EQ(v.show.median, 4);
  EXPECT_DOUBLE_EQ(v.show.worst, 9);
  EXPECT_EQ(v.hide.count, 2u);
  EXPECT_DOUBLE_EQ(v.hide.median, 20);
  EXPECT_DOUBLE_EQ(v.hide.worst, 30);
}

// The median of the program's start time over the bare program's may be at most 1.20, so 121 / 100
// is missed by 1 %. A start of -1 means that no icon was seen, and its pair gives no ratio.
TEST(BenchVerdicts, StartupIsTheMedianOfThePairsRatios) {
  const struct {
    const char* what;
    std::vector<bench::StartPair> pairs;  // Quillfinch, the bare tray program
    // The problem stays empty when there is a verdict. With no pairs at all it is the reference
    // that is named, not the program.
    std::string verdict, problem;
  } cases[] = {
      {"as fast as the bare program", {{130, 130}}, "met", ""},
      {"at the limit", {{120, 100}}, "met", ""},
      {"one percent over", {{121, 100}}, "missed by 1 %", ""},
      {"faster than the bare program", {{80, 100}}, "met", ""},
      {"slower than the bare program", {{130, 100}}, "missed by 10 %", ""},
      {"two pairs: the mean of both", {{100, 100}, {150, 100}}, "missed by 5 %", ""},
      {"a pair without an icon is no ratio", {{-1, 100}, {110, 100}}, "met", ""},
      {"no icon of the program", {{-1, 100}}, bench::kNotMeasured, "no tray icon seen"},
      {"no icon of the bare program", {{100, -1}}, bench::kNotMeasured, "the reference's icon was not seen"},
      {"no pair", {}, bench::kNotMeasured, "the reference's icon was not seen"},
  };
  for (const auto& c : cases) {
    const bench::StartupVerdict v = bench::JudgeStartup(c.pairs);
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    EXPECT_EQ(v.problem, c.problem) << c.what;
  }
  // Only the second pair is incomplete. The ratios are 1.5, 1.1 and 1.0, with the median 1.1, but
  // the reference's own median also takes in that pair's 120: of 100, 100, 120 and 140 it is 110,
  // where the three whole pairs would give 100.
  const bench::StartupVerdict v = bench::JudgeStartup({{150, 100}, {-1, 120}, {110, 100}, {140, 140}});
  EXPECT_EQ(v.programStarts, 3u);
  EXPECT_EQ(v.referenceStarts, 4u);
  EXPECT_EQ(v.pairs, 3u);
  EXPECT_DOUBLE_EQ(v.fastest, 110);
  EXPECT_DOUBLE_EQ(v.ratio.median, 1.1);
  EXPECT_DOUBLE_EQ(v.reference.median, 110);
}

TEST(BenchVerdicts, TheExeIsAtMost256KiB) {
  EXPECT_EQ(bench::ExeSizeVerdict(199680), "met");
  EXPECT_EQ(bench::ExeSizeVerdict(256 * 1024), "met");
  // The verdict compares bytes, while the text rounds to whole KiB. One byte too many is therefore
  // a miss that reads 0 KiB.
  EXPECT_EQ(bench::ExeSizeVerdict(256 * 1024 + 1), "missed by 0 KiB");
  // 348160 bytes are 340 KiB, 84 more than the 256 allowed.
  EXPECT_EQ(bench::ExeSizeVerdict(348160), "missed by 84 KiB");
  EXPECT_EQ(bench::ImportsVerdict(true), "met");
  EXPECT_EQ(bench::ImportsVerdict(false), "missed");
}

// Private memory over cycles 20 to 320 that grows in each of the ten
// stretches of 30 cycles at that stretch's rate.
std::vector<double> GrowingBy(const std::vector<double>& perStretch, std::vector<double>* cycles) {
  std::vector<double> kib{6000};
  // Replaces whatever the caller's vector held, so that cycles and the returned samples start
  // together at cycle 20 and keep equal lengths, 301 each.
  cycles->assign(1, 20);
  for (int cycle = 21; cycle <= 320; ++cycle) {
    cycles->push_back(cycle);
    // Cycles 21 to 50 use index 0 and cycles 291 to 320 index 9, so perStretch must hold at least
    // ten rates.
    kib.push_back(kib.back() + perStretch[static_cast<size_t>((cycle - 21) / 30)]);
  }
  return kib;
}

// The median of the ten rates may be at most 0.5 KiB per cycle. A single jump, such as 9 or 12 in
// one stretch, leaves it at 0, while a steady leak moves it. Rates of 0.4 and 0.7 in the middle
// give 0.55, missed by 0.05.
TEST(BenchVerdicts, MemoryIsTheMedianOfTheStretchesGrowth) {
  const struct {
    const char* what;
    std::vector<double> perStretch;
    std::string verdict;
    double growth;
  } cases[] = {
      {"flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "met", 0},
      {"a leak at the limit", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, "met", 0.5},
      {"a leak over the limit",
       {0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75},
       "missed by 0.25 KiB per cycle",
       0.75},
      {"two stretches lifted by a step each", {0, 9, 0, 0, 0, 0, 12, 0, 0, 0}, "met", 0},
      {"the middle two 0.4 and 0.7: their mean",
       {0, 0, 1, 0.4, 1, 0.7, 0, 1, 0, 1},
       "missed by 0.05 KiB per cycle",
       0.55},
      {"half the stretches growing: the mean of 0 and 1", {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, "met", 0.5},
  };
  for (const auto& c : cases) {
    std::vector<double> cycles;
    const std::vector<double> kib = GrowingBy(c.perStretch, &cycles);
    const bench::MemoryVerdict v = bench::JudgeMemory(cycles, kib);
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    // The samples are running sums, and rates such as 0.4 and 0.7 pick up rounding errors with
    // every addition.
    EXPECT_NEAR(v.growth, c.growth, 1e-9) << c.what;
    EXPECT_EQ(v.stretches.size(), 10u) << c.what;
  }
  std::vector<double> cycles;
  const bench::MemoryVerdict v = bench::JudgeMemory(cycles, GrowingBy({0, 9, 0, 0, 0, 0, 12, 0, 0, 0}, &cycles));
  // The highest stretch keeps visible the jump that the median passes over.
  EXPECT_NEAR(v.highest, 12, 1e-9);
  // One sample spans no stretch, so there is no growth to judge.
  EXPECT_EQ(bench::JudgeMemory({20}, {6000}).verdict, bench::kNotMeasured);
}

}  // namespace
