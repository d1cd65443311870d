// Footprint: the exe's size and imports, and the memory over many show/hide
// cycles. The first cycles touch pages that every later one reuses (the
// worker's stack, the drawing and show/hide paths), so the growth is taken
// over the cycles after a warm-up; a leak goes on growing after them, at
// some steady amount per cycle. It is taken on the process's private memory
// (heaps and stacks, where a leak of the program goes): its working set also
// holds the shared-memory image of the shown window, which comes and goes
// with the overlay, and a peak only ever rises with the noise. The C
// library's allocator takes a region at once now and then, at a random
// cycle, and keeps it: a step, not a leak. So the verdict rests on the
// growth that goes on, the median of the growths of ten stretches of the
// run (memory_growth.h), and the table lists the steps beside it.

#include <algorithm>

#include "bench/bench_figures.h"
#include "bench/verdicts.h"

namespace bench {

namespace {

// A rise from one cycle to the next that is a region taken at once: many
// pages, where a leak of a few bytes a cycle moves one page at a time.
constexpr double kStepKiB = 64;
constexpr size_t kStepsListed = 4;

// The steps, the first few ("+312 KiB at cycle 137, +280 KiB at cycle
// 802"), or that there was none.
std::string StepsText(const std::vector<Step>& steps) {
  if (steps.empty()) return Format("no step of %.0f KiB or more from one cycle to the next", kStepKiB);
  std::string text = Format("steps of %.0f KiB or more from one cycle to the next: ", kStepKiB);
  for (size_t i = 0; i < steps.size() && i < kStepsListed; ++i) {
    text += Format("%s%+.0f KiB at cycle %.0f", i == 0 ? "" : ", ", steps[i].rise, steps[i].at);
  }
  if (steps.size() > kStepsListed) text += Format(" and %zu more", steps.size() - kStepsListed);
  return text;
}

std::string ImportsOf(const std::string& exe, bool* allFromSystem) {
  *allFromSystem = true;
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) {
    *allFromSystem = false;
    return "exe not readable";
  }
  char systemFolder[MAX_PATH] = {};
  GetSystemDirectoryA(systemFolder, sizeof(systemFolder));
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::string list;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       dir.VirtualAddress && d->Name; ++d) {
    const std::string name = reinterpret_cast<const char*>(base + d->Name);
    // A DLL that Windows ships sits in its system folder.
    const std::string inSystem = std::string(systemFolder) + "\\" + name;
    const bool system = GetFileAttributesA(inSystem.c_str()) != INVALID_FILE_ATTRIBUTES;
    *allFromSystem = *allFromSystem && system;
    list += (list.empty() ? "" : ", ") + name + (system ? "" : " (not a system DLL)");
  }
  FreeLibrary(module);
  return list;
}

}  // namespace

void MeasureFootprint(const Options& o, std::vector<Row>* rows) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  GetFileAttributesExA(o.quillfinch.c_str(), GetFileExInfoStandard, &info);
  const double kib = info.nFileSizeLow / 1024.0;
  Row size{"Exe size",
           Format("%.0f KiB (%lu bytes)", kib, info.nFileSizeLow),
           "",
           "",
           Format("<= %.0f KiB", kExeLimitKiB),
           ExeSizeVerdict(info.nFileSizeLow)};
  size.failsRun = true;
  rows->push_back(size);
  bool system = false;
  Row imports{"Imports", ImportsOf(o.quillfinch, &system), "", "", "only DLLs Windows ships", ImportsVerdict(system)};
  imports.failsRun = true;
  rows->push_back(imports);

  const int cycles = o.warmupCycles + o.fittedCycles;
  Row memory{Format("Memory over %d show/hide cycles after %d to warm up", o.fittedCycles, o.warmupCycles), "", "", "",
             Format("<= %.1f KiB per cycle of growth that goes on after the warm-up", kGrowthLimitKiB),     ""};
  Park();
  HWND overlay = nullptr;
  auto program = StartQuillfinch(o.quillfinch, o, "footprint-quillfinch", &overlay);
  if (!program) {
    memory.quillfinch = "did not start";
    memory.verdict = kNotMeasured;
    rows->push_back(memory);
    return;
  }
  SettleAtPark(overlay);
  Progress(Format("footprint: %d show/hide cycles", cycles));
  std::vector<double> cycle, own;
  MemoryFigures warm, last;
  int shown = 0;
  for (int i = 0; i < cycles; ++i) {
    const double t0 = NowMs();
    if (DriveLoop(overlay, t0, t0 + 3000, true).firstVisibleMs >= 0) ++shown;
    WaitUntil([&] { return !IsWindowVisible(overlay); }, 5000);
    Sleep(static_cast<DWORD>(4 * kTickMs));  // level back to 0 before the next shake
    if (i + 1 >= o.warmupCycles) {
      last = program->Memory();
      if (i + 1 == o.warmupCycles) warm = last;
      cycle.push_back(i + 1);
      own.push_back(last.privateKiB);
    }
    if (o.verbose && (i + 1) % 25 == 0) {
      const MemoryFigures now = program->Memory();
      Progress(Format("  after %d cycles: private %.0f KiB, working set %.0f KiB, peak %.0f KiB", i + 1, now.privateKiB,
                      now.currentKiB, now.peakKiB));
    }
    if (shown == 0 && i >= 2) break;  // the overlay never shows: no cycles to count
  }
  program->Close(kOverlayClass);
  if (shown == 0) {
    memory.quillfinch = "overlay never shown";
    memory.verdict = kNotMeasured;
  } else if (own.size() < 2 || warm.privateKiB < 0) {
    memory.quillfinch = "memory not readable";
    memory.verdict = kNotMeasured;
  } else {
    const MemoryVerdict v = JudgeMemory(cycle, own);
    memory.quillfinch = Format(
        "private %.0f KiB after the warm-up, %.0f KiB after the last cycle (working set %.0f "
        "KiB, then %.0f KiB; peak %.0f KiB, then %.0f KiB); %d of %d cycles shown; %s",
        warm.privateKiB, last.privateKiB, warm.currentKiB, last.currentKiB, warm.peakKiB, last.peakKiB, shown, cycles,
        StepsText(StepsOf(cycle, own, kStepKiB)).c_str());
    memory.margin = Format(
        "%+.2f KiB per cycle of private memory, the median of %zu stretches of cycles %d to %d (each its median "
        "slope; the highest %+.2f)",
        v.growth, v.stretches.size(), o.warmupCycles, cycles, v.highest);
    memory.verdict = v.verdict;
  }
  rows->push_back(memory);
}

}  // namespace bench
