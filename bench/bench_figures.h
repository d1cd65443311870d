// The figures of the bench, one file each: what each measures, beside
// which reference, stands at the top of its file.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_common.h"

namespace bench {

Row MeasureIdle(const Options& o);                               // figure_idle.cpp
Row MeasureShown(const Options& o);                              // figure_shown.cpp
void MeasureReaction(const Options& o, std::vector<Row>* rows);  // figure_reaction.cpp
// The row, and a table of the start's steps seen from outside.
Row MeasureStartup(const Options& o, std::string* steps);         // figure_startup.cpp
void MeasureFootprint(const Options& o, std::vector<Row>* rows);  // figure_footprint.cpp

// What single platform calls cost here (figure_calls.cpp): a diagnostic
// beside the table, each figure the median of several runs.
struct CallCost {
  std::string name;
  double wallUs = -1, processCpuUs = -1, serverCpuUs = -1;
};
std::vector<CallCost> MeasureCallCosts(const Options& o);
std::string CallTable(const std::vector<CallCost>& costs, int runs);

}  // namespace bench
