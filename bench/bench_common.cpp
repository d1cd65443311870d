// The driver's shared plumbing: table rows, the pointer loop, program starts.
#include "bench/bench_common.h"

#include <cmath>
#include <cstdio>

#include "bench/ref_window.h"
#include "tests/e2e/driver.h"

namespace bench {

// Both the list and the figure are wrapped in commas, so only whole entries match: with only set
// to "cpu,calls", "cpu" is found as ",cpu," but "call" is not. An empty list selects every figure,
// and a space after a comma would spoil the match.
bool Options::Wants(const char* figure) const {
  return only.empty() || ("," + only + ",").find(std::string(",") + figure + ",") != std::string::npos;
}

void Progress(const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  std::fflush(stderr);
}

std::string WorkFolder(const Options& o) { return o.folder + "\\bench-work"; }

std::string ReferenceExe(const Options& o, const char* name) { return o.folder + "\\" + name; }

std::string IniText() { return e2e::IniText(0, kTriggerDistance, kTriggerDistance); }

POINT ShakeCentre() { return test_support::ScreenCentre(); }

POINT ParkingPlace() {
  const POINT centre = ShakeCentre();
  return {centre.x + 540, centre.y - 240};
}

void Park() {
  const POINT park = ParkingPlace();
  SetCursorPos(park.x, park.y);
}

namespace {

// Worked out from elapsed time, not counted, so a late poll skips points instead of slowing the
// circle.
int HopAt(double elapsedMs) { return static_cast<int>(elapsedMs / kHopMs) % kShakePoints; }

// Hop 0 lies to the right of the centre; screen y grows downwards, so rising hops run clockwise.
void PointerAtHop(int hop, PointerPath path) {
  if (path == PointerPath::kParked) return Park();
  const double angle = 2 * 3.14159265358979 * hop / kShakePoints;
  const POINT centre = ShakeCentre();
  SetCursorPos(centre.x + static_cast<int>(std::lround(kRadius * std::cos(angle))),
               centre.y + static_cast<int>(std::lround(kRadius * std::sin(angle))));
}

// Whether the window has moved since the last poll.
bool CountMove(HWND window, MoveCount* count) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return false;
  // The first poll only records a position. Only the top edge is compared, so a purely sideways
  // move is not counted, and several moves between two polls count as one.
  const bool moved = count->known && r.top != count->top;
  if (moved) ++count->moves;
  count->top = r.top;
  count->known = true;
  return moved;
}

// How long past its end a loop that ends at a move waits for one.
constexpr double kMoveWaitMs = 500;

}  // namespace

ShakeSeen DriveLoop(HWND window, double startMs, double endMs, bool stopWhenVisible, PointerPath path,
                    MoveCount* moves) {
  ShakeSeen seen;
  double previous = NowMs();
  int hop = -1;
  const bool endAtMove = moves && moves->endAtMove;
  for (;;) {
    const double now = NowMs();
    const bool over = now >= endMs;
    // With endAtMove the loop runs on past endMs until a move: for endMs 10000, a move seen at
    // 10012 ends it there, and without one it gives up at the first poll from 10500 on.
    if (over && (!endAtMove || now >= endMs + kMoveWaitMs)) break;
    // The pointer is set only when the hop changes, not on every poll.
    if (HopAt(now - startMs) != hop) PointerAtHop(hop = HopAt(now - startMs), path);
    const bool moved = moves && CountMove(window, moves);
    if (IsWindowVisible(window)) {
      if (seen.firstVisibleMs < 0) seen.firstVisibleMs = now;
      // The whole interval since the last poll counts as visible, so the sum is only as fine as
      // the polling.
      seen.visibleMs += now - previous;
      if (stopWhenVisible) break;
    }
    previous = now;
    if (over && moved) break;
    Sleep(1);
  }
  seen.lastMs = NowMs();
  return seen;
}

// Expects a phase from 0 up to kTickMs. If kTickMs were 50, phase 10 and a bound of 120 give 110,
// which is too early, so the result is 160.
double NextAtPhase(double phaseMs, double notBeforeMs) {
  const double base = std::floor(notBeforeMs / kTickMs) * kTickMs + phaseMs;
  return base >= notBeforeMs ? base : base + kTickMs;
}

void SettleAtPark(HWND overlay) {
  // Wait while the level decays at the pointer's current place (moving now
  // could raise it back to the sensitivity), then park, which raises it by
  // one, and let it decay again.
  WaitUntil([&] { return !IsWindowVisible(overlay); }, 5000);
  Sleep(static_cast<DWORD>(4 * kTickMs));
  Park();
  Sleep(static_cast<DWORD>(5 * kTickMs));
}

std::unique_ptr<Target> StartQuillfinch(const std::string& exe, const Options& o, const std::string& folderName,
                                        HWND* overlay) {
  auto target = std::make_unique<Target>(exe, WorkFolder(o), folderName);
  target->WriteBeside("Quillfinch.ini", IniText());
  if (!target->Start()) return nullptr;
  *overlay = nullptr;
  const bool up = WaitUntil(
                      [&] {
                        *overlay = target->WindowOfClass(kOverlayClass);
                        // The window is created without the layered style, which its colour key
                        // needs; waiting for the style skips the moment when the window exists but
                        // is not yet set up.
                        return *overlay && (GetWindowLongA(*overlay, GWL_EXSTYLE) & WS_EX_LAYERED);
                      },
                      30000) >= 0;
  // After a time-out *overlay may still hold a window, so callers must test the returned pointer.
  return up ? std::move(target) : nullptr;
}

std::unique_ptr<Target> StartReference(const Options& o, const char* exeName, const std::string& folderName) {
  auto target = std::make_unique<Target>(ReferenceExe(o, exeName), WorkFolder(o), folderName);
  if (!target->Start()) return nullptr;
  const bool up = WaitUntil([&] { return target->WindowOfClass(kReferenceClass) != nullptr; }, 30000) >= 0;
  return up ? std::move(target) : nullptr;
}

CountedFolders FindCountedFolders() { return {WineServerProcFolder(), DriverProcFolder()}; }

Calls ReadCallsBefore(Target& program, const CountedFolders& folders) {
  Calls c;
  c.process = program.ReadCalls();
  if (!folders.driver.empty()) c.driver = ReadLinuxCalls(folders.driver);
  if (!folders.server.empty()) c.server = ReadLinuxCalls(folders.server);
  return c;
}

// Reads in the reverse order of ReadCallsBefore, so the server's interval lies innermost and
// leaves out the work of reading the other two.
Calls ReadCallsAfter(Target& program, const CountedFolders& folders) {
  Calls c;
  if (!folders.server.empty()) c.server = ReadLinuxCalls(folders.server);
  if (!folders.driver.empty()) c.driver = ReadLinuxCalls(folders.driver);
  c.process = program.ReadCalls();
  return c;
}

double SharePercent(const CpuReading& before, const CpuReading& after, double wallMs) {
  const double used = CpuBetween(before, after);
  // -1 marks a missing reading or an empty interval; 30 ms used in 2000 ms gives 1.5.
  return used < 0 || wallMs <= 0 ? -1 : 100.0 * used / wallMs;
}

std::string XServerProcFolder(const Options& o) {
  return o.xServerPid == 0 ? std::string() : Format("Z:\\proc\\%lu", o.xServerPid);
}

}  // namespace bench
