// The bench driver: starts Quillfinch and the reference programs in the
// desktop it runs in, shakes the pointer, watches the overlay and the
// notification area from outside, and prints one table of what the program
// costs and how fast it answers, each figure beside its reference (one file
// per figure: figure_*.cpp), then what single calls cost here.
//
//   bench_driver.exe --quillfinch <exe> --spin <exe> [--xserver-pid <pid>] [options]
//
// Its options and the figures' names, which --only takes, are the tables of
// bench/bench_usage.h (tools/bench --help prints them). The reference
// programs (ref_*.exe) are taken from the driver's own folder.
//
// The output is Markdown in blocks between <!-- bench:NAME --> and
// <!-- /bench:NAME --> lines, which tools/bench copies into the docs.
// Exit code 3: a figure that does not depend on the machine's load (the
// exe's size, its imports) missed its target.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_usage.h"

namespace {

using bench::Format;
using bench::Options;
using bench::Row;

void PrintBlock(const char* name, const std::string& text) {
  std::printf("<!-- bench:%s -->\n%s<!-- /bench:%s -->\n\n", name, text.c_str(), name);
  std::fflush(stdout);
}

std::string RunKind(const Options& o, bool quick) {
  if (quick) return "a quick run";
  if (!o.only.empty()) return "a run of " + o.only + " only";
  return "a full run";
}

std::string Table(const std::vector<Row>& rows, const std::string& runKind, const std::string& load) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::string wine = bench::WineVersion();
  std::string table = Format("Measured %04u-%02u-%02u %02u:%02u on %lu cores under %s, %s of `tools/bench`.\n\n",
                             now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, system.dwNumberOfProcessors,
                             wine.empty() ? "Windows" : wine.c_str(), runKind.c_str());
  // Whatever else ran weighs on every figure; the references share it.
  if (!load.empty()) table.insert(table.size() - 2, " The machine's CPUs were " + load + " over the run.");
  table += "| Figure | Quillfinch | Reference | Margin | Target | Verdict |\n|---|---|---|---|---|---|\n";
  std::vector<std::string> notes;
  for (const Row& r : rows) {
    table += "| " + r.figure + " | " + r.quillfinch + " | " + r.reference + " | " + r.margin + " | " + r.target +
             " | " + r.verdict + " |\n";
    if (!r.note.empty() && std::find(notes.begin(), notes.end(), r.note) == notes.end()) notes.push_back(r.note);
  }
  for (const std::string& note : notes) table += "\n" + note + "\n";
  return table;
}

template <std::size_t N>
std::string UsageLines(const bench::UsageRow (&rows)[N]) {
  std::string lines;
  for (const bench::UsageRow& r : rows) {
    lines += Format("  %-28s %s\n", (std::string(r.name) + (*r.argument ? " " : "") + r.argument).c_str(), r.what);
  }
  return lines;
}

std::string Usage() {
  return "usage: bench_driver --quillfinch <exe> --spin <exe> [--xserver-pid <pid>] [options]\n" +
         UsageLines(bench::kDriverSetup) + "options:\n" + UsageLines(bench::kDriverOptions) + "figures, for --only:\n" +
         UsageLines(bench::kFigures);
}

// Whether every name of the comma list is a figure of the table.
bool KnownFigures(const std::string& list) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (std::none_of(std::begin(bench::kFigures), std::end(bench::kFigures),
                     [&](const bench::UsageRow& r) { return name == r.name; })) {
      return false;
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 2] = {};
  GetFullPathNameA(path.c_str(), sizeof(buf), buf, nullptr);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--quillfinch" && hasValue) {
      o.quillfinch = FullPath(argv[++i]);
    } else if (arg == "--spin" && hasValue) {
      o.spin = FullPath(argv[++i]);
    } else if (arg == "--xserver-pid" && hasValue) {
      o.xServerPid = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--only" && hasValue) {
      o.only = argv[++i];
    } else if (arg == "--cycles" && hasValue) {
      o.fittedCycles = std::atoi(argv[++i]);
    } else if (arg == "--rounds" && hasValue) {
      o.shownRounds = std::atoi(argv[++i]);
    } else if (arg == "--starts" && hasValue) {
      o.startupTrials = std::atoi(argv[++i]);
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--quick") {
      quick = true;
      o.idleSeconds = 10;
      o.idleRounds = 1;
      o.shownSeconds = 3;
      // Three, not one: a single round's calls a pass scatter by most of
      // the verdict's one call.
      o.shownRounds = 3;
      o.gridTrials = 8;
      o.reactionTrials = 8;
      o.warmupCycles = 5;
      o.fittedCycles = 20;
      o.startupTrials = 3;
      o.startupStepStarts = 2;
      o.callRuns = 2;
    } else {
      std::fprintf(stderr, "%s", Usage().c_str());
      return 2;
    }
  }
  if (o.quillfinch.empty() || o.spin.empty() || o.shownRounds < 1 || o.fittedCycles < 2 || o.startupTrials < 1 ||
      (!o.only.empty() && !KnownFigures(o.only))) {
    std::fprintf(stderr, "%s", Usage().c_str());
    return 2;
  }
  char self[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self) - 1);
  o.folder = self;
  o.folder = o.folder.substr(0, o.folder.find_last_of('\\'));

  // The pointer is still through every idle figure; after a fresh desktop
  // start the position is only known once it has been set.
  bench::Park();
  const bench::MachineCpu machineBefore = bench::ReadMachineCpu();
  // The start-up first, in the Wine session the bench has just started:
  // every program started before it would leave its mark on the desktop.
  Row startup;
  std::string startupSteps;
  if (o.Wants("startup")) startup = bench::MeasureStartup(o, &startupSteps);
  std::vector<Row> rows;
  if (o.Wants("idle")) rows.push_back(bench::MeasureIdle(o));
  if (o.Wants("shown")) rows.push_back(bench::MeasureShown(o));
  if (o.Wants("reaction")) bench::MeasureReaction(o, &rows);
  if (o.Wants("startup")) rows.push_back(startup);
  if (o.Wants("footprint")) bench::MeasureFootprint(o, &rows);
  std::vector<bench::CallCost> costs;
  if (o.Wants("calls")) costs = bench::MeasureCallCosts(o);

  const std::string load = bench::MachineLoad(machineBefore, bench::ReadMachineCpu());
  if (!rows.empty()) PrintBlock("table", Table(rows, RunKind(o, quick), load));
  if (!startupSteps.empty()) PrintBlock("steps", startupSteps);
  if (!costs.empty()) PrintBlock("calls", bench::CallTable(costs, o.callRuns));
  for (const Row& r : rows) {
    if (r.failsRun && r.verdict != "met") return 3;
  }
  return 0;
}
