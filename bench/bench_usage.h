// The bench driver's options and the figures it measures, by the names that
// --only takes: the one place they are written. The driver builds its usage
// from these tables and measures only figures named here; tools/bench
// --help prints them as they stand, reading the rows from this file (one
// row a line, {"name", "argument", "what it does"}: no quote inside a text),
// so that it needs no build.
#pragma once

namespace bench {

struct UsageRow {
  const char* name;
  const char* argument;  // empty when the option takes none
  const char* what;
};

// clang-format off
// What tools/bench passes on to the driver, as a user gives it.
constexpr UsageRow kDriverOptions[] = {
    {"--quick", "", "shorter phases, for trying the bench out (about four minutes); rougher figures"},
    {"--only", "<figures>", "a comma list of the figures below: only those are measured"},
    {"--verbose", "", "tells every single trial"},
    {"--cycles", "<n>", "the show/hide cycles fitted for the footprint (at least 2)"},
    {"--rounds", "<n>", "the rounds of the cost while shown (at least 1)"},
    {"--starts", "<n>", "the pairs of timed starts for the start-up (at least 1)"},
};

// The driver's own, which tools/bench gives it.
constexpr UsageRow kDriverSetup[] = {
    {"--quillfinch", "<exe>", "the program measured"},
    {"--spin", "<exe>", "the program built with the magnifier's pause as a busy poll"},
    {"--xserver-pid", "<pid>", "the Linux process of the X server, whose share of the cost while shown is given too"},
};

// The figures, in the order of the table.
constexpr UsageRow kFigures[] = {
    {"idle", "", "read and write system calls a tick and CPU, alone with the pointer still, beside a bare timer and one that also reads the pointer"},
    {"shown", "", "read and write system calls a pass and CPU while the overlay shows, beside the pass floor and a spinning pause"},
    {"reaction", "", "shake to overlay visible and level lowered to overlay hidden, beside the floor of the ticks"},
    {"startup", "", "process start to tray icon, beside a bare tray program, and the steps of a start"},
    {"footprint", "", "the exe's size and imports, and its memory over show/hide cycles"},
    {"calls", "", "what single platform calls cost here: a table beside"},
};
// clang-format on

}  // namespace bench
