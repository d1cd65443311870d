// Helpers of the long-run and fault tests.
#include "tests/e2e/soak_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
// GetProcessMemoryInfo from kernel32 (K32...), so the driver needs no psapi.dll.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

#include "tray/tray_menu.h"

namespace soak {

namespace {

// Memory that may come and go between two readings without anything having
// leaked: heap slack, pages touched late, Wine's own caches.
constexpr std::size_t kMemoryNoiseBytes = 6u * 1024u * 1024u;
// Objects that may be in flight at a reading (a DC of a pass, a message box).
constexpr DWORD kCountSlack = 4;

DWORD ThreadsOf(DWORD pid) {
  DWORD threads = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) threads = entry.cntThreads;
  }
  CloseHandle(snapshot);
  return threads;
}

void ExpectCountKept(const char* what, DWORD warm, DWORD end) {
  if (warm == 0 || end == 0) return;  // not answered here
  EXPECT_LE(end, warm + kCountSlack) << what << " grew from " << warm << " to " << end;
}

std::string Megabytes(std::size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

std::string Answered(DWORD value) { return value == 0 ? std::string("n/a") : std::to_string(value); }

}  // namespace

int CountFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  const int value = std::atoi(text);
  return value > 0 ? value : fallback;
}

void ForgetTrayIcon(HWND owner, UINT id) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = owner;
  data.uID = id;
  Shell_NotifyIconA(NIM_DELETE, &data);
}

void BroadcastTaskbarCreated() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
}

bool Answers(HWND window, DWORD timeoutMs) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

HWND StartAndWaitUntilRunning(e2e::ProgramUnderTest& program, const std::string& ini) {
  program.WriteIni(ini);
  if (!program.Start()) return nullptr;
  HWND overlay = program.WaitForOverlay();
  if (!overlay) return nullptr;
  // The icon is the last visible step of start-up.
  if (!e2e::WaitFor([&] { return e2e::TrayIconShown(overlay); })) return nullptr;
  return overlay;
}

void CloseAndExpectCleanEnd(e2e::ProgramUnderTest& program, HWND overlay) {
  ASSERT_TRUE(PostMessageA(overlay, WM_CLOSE, 0, 0));
  DWORD code = 1234;
  ASSERT_TRUE(program.WaitForExit(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(e2e::TrayIconShown(overlay)) << "the icon outlived the program";
}

void Shaker::Stroke() {
  // The corner follows the clock, one corner per 30 ms, in an order in which
  // every corner lies beyond the reach of the three others on one axis at
  // least. The program samples every 50 ms: two samples between 30 and
  // 119 ms apart (jitter included) always find the pointer at different
  // corners, so every sample of a shake triggers.
  static const int kCorners[4][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
  const int* corner = kCorners[(GetTickCount() / 30) % 4];
  e2e::MovePointer(m_x + corner[0] * m_reach, m_y + corner[1] * m_reach);
}

bool Shaker::ShakeUntilVisible(HWND window, DWORD timeoutMs) {
  return e2e::WaitFor(
      [&] {
        if (IsWindowVisible(window)) return true;
        Stroke();
        return false;
      },
      timeoutMs, 10);
}

void Shaker::ShakeFor(DWORD milliseconds) {
  // The stimulus, not a wait for something: the hand shakes this long.
  e2e::WaitFor(
      [&] {
        Stroke();
        return false;
      },
      milliseconds, 10);
}

bool Shaker::RestUntilHidden(HWND window, DWORD timeoutMs) const {
  Rest();
  return e2e::WaitFor([&] { return !IsWindowVisible(window); }, timeoutMs);
}

ProcessFigures FiguresOf(DWORD pid) {
  ProcessFigures figures;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
      figures.workingSetBytes = memory.WorkingSetSize;
      figures.pagefileBytes = memory.PagefileUsage;
    }
    figures.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) figures.handles = handles;
    CloseHandle(process);
  }
  figures.threads = ThreadsOf(pid);
  figures.topLevelWindows = e2e::TopLevelWindowsOf(pid).size();
  return figures;
}

std::string Describe(const ProcessFigures& f) {
  return "working set " + Megabytes(f.workingSetBytes) + ", private " + Megabytes(f.pagefileBytes) + ", threads " +
         std::to_string(f.threads) + ", top-level windows " + std::to_string(f.topLevelWindows) + ", GDI objects " +
         Answered(f.gdiObjects) + ", USER objects " + Answered(f.userObjects) + ", handles " + Answered(f.handles);
}

void ExpectNothingGrew(const ProcessFigures& warm, const ProcessFigures& end) {
  EXPECT_LE(end.threads, warm.threads) << "a thread was left running";
  EXPECT_LE(end.topLevelWindows, warm.topLevelWindows) << "a window was left behind";
  ExpectCountKept("GDI objects", warm.gdiObjects, end.gdiObjects);
  ExpectCountKept("USER objects", warm.userObjects, end.userObjects);
  ExpectCountKept("handles", warm.handles, end.handles);
  EXPECT_LE(end.workingSetBytes, warm.workingSetBytes + kMemoryNoiseBytes)
      << "working set grew from " << Megabytes(warm.workingSetBytes) << " to " << Megabytes(end.workingSetBytes);
  EXPECT_LE(end.pagefileBytes, warm.pagefileBytes + kMemoryNoiseBytes)
      << "private memory grew from " << Megabytes(warm.pagefileBytes) << " to " << Megabytes(end.pagefileBytes);
}

void PrintFigures(const std::string& what, const std::string& line) {
  std::printf("soak: %s: %s\n", what.c_str(), line.c_str());
  std::fflush(stdout);
}

void WriteProgress(const e2e::ProgramUnderTest& program, const std::string& kind, int done, int total) {
  e2e::WriteFileBytes(program.Folder() + "\\soak-progress.txt",
                      kind + " " + std::to_string(done) + " " + std::to_string(total) + "\n");
}

HWND VisibleSettingsWindow(const e2e::ProgramUnderTest& program) {
  for (HWND window : e2e::TopLevelWindowsOf(program.Pid(), kSettingsClass)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND OpenSettingsWindow(const e2e::ProgramUnderTest& program, HWND overlay) {
  // What choosing "设置" in the tray menu delivers once the menu has closed.
  if (!PostMessageA(overlay, WM_COMMAND, MAKEWPARAM(kTrayCommandSettings, 0), 0)) return nullptr;
  HWND settings = nullptr;
  e2e::WaitFor([&] { return (settings = VisibleSettingsWindow(program)) != nullptr; });
  return settings;
}

HWND ChildOf(HWND parent, const char* className, const char* text) {
  for (HWND child = FindWindowExA(parent, nullptr, className, nullptr); child;
       child = FindWindowExA(parent, child, className, nullptr)) {
    if (!text || e2e::WindowText(child) == text) return child;
  }
  return nullptr;
}

std::vector<HWND> VisibleSliders(HWND settings) {
  std::vector<HWND> sliders;
  for (HWND child = FindWindowExA(settings, nullptr, TRACKBAR_CLASSA, nullptr); child;
       child = FindWindowExA(settings, child, TRACKBAR_CLASSA, nullptr)) {
    if (IsWindowVisible(child)) sliders.push_back(child);
  }
  auto top = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.top;
  };
  for (std::size_t i = 1; i < sliders.size(); ++i) {
    for (std::size_t j = i; j > 0 && top(sliders[j]) < top(sliders[j - 1]); --j) std::swap(sliders[j], sliders[j - 1]);
  }
  return sliders;
}

int PageSlider(HWND slider, int pages) {
  const WPARAM key = pages > 0 ? VK_NEXT : VK_PRIOR;
  for (int i = 0; i < (pages > 0 ? pages : -pages); ++i) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(slider, WM_KEYDOWN, key, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    SendMessageTimeoutA(slider, WM_KEYUP, key, 0xC0000001, SMTO_ABORTIFHUNG, 10000, &ignored);
  }
  DWORD_PTR position = 0;
  SendMessageTimeoutA(slider, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 10000, &position);
  return static_cast<int>(position);
}

bool PressOk(HWND settings) {
  HWND ok = ChildOf(settings, "Button", "确定");
  if (!ok || !PostMessageA(ok, BM_CLICK, 0, 0)) return false;
  return e2e::WaitFor([&] { return !IsWindow(settings); });
}

bool CloseByCloseButton(HWND settings) {
  if (!PostMessageA(settings, WM_SYSCOMMAND, SC_CLOSE, 0)) return false;
  return e2e::WaitFor([&] { return !IsWindow(settings); });
}

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace soak
