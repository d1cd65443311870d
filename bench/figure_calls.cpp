// What single platform calls of a tick, a magnifier pass and its pause cost
// here: a diagnostic beside the table, not a figure with a target. The
// calls are made as the magnifier makes them, on a window made like the
// overlay that another thread of the driver owns and serves; each figure
// is the median of several runs of many calls, because on a shared machine
// any single run may fall on a busy moment.
#include <algorithm>
#include <functional>

#include "bench/bench_figures.h"
#include "bench/tick_fit.h"
#include "magnifier/magnifier.h"
#include "platform/window_class.h"

namespace bench {

namespace {

constexpr int kCalls = 1000;
constexpr int kSlowCalls = kCalls / 10;
constexpr int kSide = 256;
constexpr COLORREF kKeyColour = RGB(255, 0, 255);

// The driver's own process: under Wine through the kernel's accounting, as
// for the programs it measures (both of its threads, since a call on
// another thread's window is served by that thread too). Under Wine the
// process-times call answers with the calling thread's times.
CpuReading ReadOwnCpu(const std::string& ownProcFolder) {
  if (!WineVersion().empty()) return ownProcFolder.empty() ? CpuReading() : ReadLinuxCpu(ownProcFolder);
  CpuReading reading;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    reading.wholeMs = static_cast<double>(k.QuadPart + u.QuadPart) / 10000.0;
  }
  return reading;
}

constexpr const char* kProbeClass = "QuillfinchBenchProbe";

struct Probe {
  HWND window = nullptr;
  HWND canvas = nullptr;
};

// A window like the overlay: topmost, colour-keyed, transparent to the
// mouse and never activated, a canvas of the key colour over all of it,
// shown without activation.
Probe MakeProbe() {
  Probe p;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  p.window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kProbeClass, "", WS_POPUP, 100, 100, kSide, kSide,
                             nullptr, nullptr, instance, nullptr);
  p.canvas = CreateWindowExA(0, kProbeClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kSide, kSide, p.window, nullptr, instance,
                             nullptr);
  SetWindowLongA(p.window, GWL_EXSTYLE, kOverlayExStyle);
  SetLayeredWindowAttributes(p.window, kKeyColour, 255, LWA_COLORKEY);
  ShowWindow(p.window, SW_SHOWNOACTIVATE);
  return p;
}

// The thread that owns the probe, as the UI thread owns the overlay.
struct ProbeThread {
  Probe probe;
  HANDLE ready;
};

DWORD WINAPI ServeProbe(LPVOID param) {
  auto* self = static_cast<ProbeThread*>(param);
  self->probe = MakeProbe();
  SetEvent(self->ready);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  DestroyWindow(self->probe.window);
  return 0;
}

struct OneRun {
  double wallUs, processCpuUs, serverCpuUs;
};

OneRun TimeRun(int count, const std::string& own, const std::string& server, const std::function<void(int)>& call) {
  const CpuReading server0 = server.empty() ? CpuReading() : ReadLinuxCpu(server);
  const CpuReading own0 = ReadOwnCpu(own);
  const double t0 = NowMs();
  for (int i = 0; i < count; ++i) call(i);
  const double wall = NowMs() - t0;
  const double ownMs = CpuBetween(own0, ReadOwnCpu(own));
  const double serverMs = CpuBetween(server0, server.empty() ? CpuReading() : ReadLinuxCpu(server));
  auto perCall = [&](double ms) { return ms < 0 ? -1 : 1000.0 * ms / count; };
  return {perCall(wall), perCall(ownMs), perCall(serverMs)};
}

struct Measured {
  const char* name;
  int count;
  std::function<void(int)> call;
  // Made on a thread of its own that owns the window it works on; the
  // driver's thread owns no window, or its waits would find paint messages.
  bool onThreadOwningTheWindow = false;
};

struct OwnThreadRun {
  const Measured* measured;
  const std::string* own;
  const std::string* server;
  HWND* window;  // the window the call works on, made by that thread
  OneRun result;
};

DWORD WINAPI RunOnOwnThread(LPVOID param) {
  auto* job = static_cast<OwnThreadRun*>(param);
  const Probe probe = MakeProbe();
  *job->window = probe.window;
  job->result = TimeRun(job->measured->count, *job->own, *job->server, job->measured->call);
  DestroyWindow(probe.window);
  return 0;
}

OneRun Run(const Measured& m, const std::string& own, const std::string& server, HWND* ownThreadWindow) {
  if (!m.onThreadOwningTheWindow) return TimeRun(m.count, own, server, m.call);
  OwnThreadRun job{&m, &own, &server, ownThreadWindow, {-1, -1, -1}};
  HANDLE thread = CreateThread(nullptr, 0, RunOnOwnThread, &job, 0, nullptr);
  if (!thread) return job.result;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job.result;
}

DWORD WINAPI EmptyThread(LPVOID) { return 0; }

}  // namespace

std::vector<CallCost> MeasureCallCosts(const Options& o) {
  // The key colour's brush lives as long as the driver.
  platform::RegisterWindowClass(GetModuleHandleA(nullptr), kProbeClass, DefWindowProcA, CreateSolidBrush(kKeyColour));
  ProbeThread owner{Probe(), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  DWORD ownerId = 0;
  HANDLE ownerThread = CreateThread(nullptr, 0, ServeProbe, &owner, 0, &ownerId);
  WaitForSingleObject(owner.ready, 10000);
  const Probe probe = owner.probe;
  HWND ownThreadWindow = nullptr;
  HANDLE timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
  const std::string server = WineServerProcFolder();
  const std::string own = DriverProcFolder();
  POINT p{};
  RECT r{};
  CURSORINFO info{};
  MSG msg;
  const std::vector<Measured> calls = {
      {"GetCursorPos", kCalls, [&](int) { GetCursorPos(&p); }},
      {"GetCursorInfo", kCalls,
       [&](int) {
         info.cbSize = sizeof(info);
         GetCursorInfo(&info);
       }},
      {"GetWindowRect", kCalls, [&](int) { GetWindowRect(probe.window, &r); }},
      {"MoveWindow, same place", kCalls, [&](int) { MoveWindow(probe.window, 100, 100, kSide, kSide, TRUE); }},
      {"MoveWindow, one pixel on", kCalls,
       [&](int i) { MoveWindow(probe.window, 100 + i % 2, 100, kSide, kSide, TRUE); }},
      {"MoveWindow, one pixel on, on a window of the calling thread", kCalls,
       [&](int i) { MoveWindow(ownThreadWindow, 100 + i % 2, 100, kSide, kSide, TRUE); }, true},
      {"GetDC + PatBlt 256 x 256 + ReleaseDC", kCalls,
       [&](int) {
         HDC dc = GetDC(probe.canvas);
         PatBlt(dc, 0, 0, kSide, kSide, PATCOPY);
         ReleaseDC(probe.canvas, dc);
       }},
      {"PeekMessageA, empty queue", kCalls, [&](int) { PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); }},
      {"GetTickCount", kCalls, [&](int) { GetTickCount(); }},
      {"MsgWaitForMultipleObjectsEx, 1 ms time-out", kCalls,
       [&](int) { MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE); }},
      {"Sleep(1)", kCalls, [&](int) { Sleep(1); }},
      {"SetWaitableTimer 1 ms + WaitForSingleObject", kCalls,
       [&](int) {
         LARGE_INTEGER due;
         due.QuadPart = -10000;
         SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
         WaitForSingleObject(timer, INFINITE);
       }},
      {"ShowWindow hide + show", kSlowCalls,
       [&](int) {
         ShowWindow(probe.window, SW_HIDE);
         ShowWindow(probe.window, SW_SHOWNOACTIVATE);
       }},
      {"CreateThread + CloseHandle, thread ends at once", kSlowCalls,
       [&](int) {
         HANDLE thread = CreateThread(nullptr, 0, EmptyThread, nullptr, 0, nullptr);
         WaitForSingleObject(thread, INFINITE);
         CloseHandle(thread);
       }},
  };
  std::vector<std::vector<OneRun>> runs(calls.size());
  for (int run = 0; run < o.callRuns; ++run) {
    Progress(Format("calls: run %d of %d", run + 1, o.callRuns));
    for (size_t i = 0; i < calls.size(); ++i) runs[i].push_back(Run(calls[i], own, server, &ownThreadWindow));
  }
  std::vector<CallCost> costs;
  for (size_t i = 0; i < calls.size(); ++i) {
    std::vector<double> wall, process, serverCpu;
    for (const OneRun& one : runs[i]) {
      wall.push_back(one.wallUs);
      process.push_back(one.processCpuUs);
      serverCpu.push_back(one.serverCpuUs);
    }
    costs.push_back({calls[i].name, Median(wall), Median(process), Median(serverCpu)});
  }
  CloseHandle(timer);
  PostThreadMessageA(ownerId, WM_QUIT, 0, 0);
  WaitForSingleObject(ownerThread, 10000);
  CloseHandle(ownerThread);
  CloseHandle(owner.ready);
  return costs;
}

std::string CallTable(const std::vector<CallCost>& costs, int runs) {
  std::string table = Format(
      "What one call costs here: the driver's own process, on a window made like the overlay that another of its "
      "threads owns (as the UI thread owns the overlay); each figure the median of %d runs of %d calls (%d for the "
      "last two).\n\n",
      runs, kCalls, kSlowCalls);
  table += "| Call | Wall time | CPU of the driver's process | CPU of the wineserver |\n|---|---|---|---|\n";
  auto us = [](double v) { return v < 0 ? std::string("-") : Format("%.1f us", v); };
  for (const CallCost& c : costs) {
    table += "| " + c.name + " | " + us(c.wallUs) + " | " + us(c.processCpuUs) + " | " + us(c.serverCpuUs) + " |\n";
  }
  return table;
}

}  // namespace bench
