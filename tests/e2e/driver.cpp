// The end-to-end test driver's plumbing.
#include "tests/e2e/driver.h"

// GetProcessMemoryInfo from kernel32 (K32...), so the driver needs no psapi.dll.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "platform/memory_bitmap.h"
#include "tests/common/wide_paths.h"

namespace e2e {

using test_support::Narrowed;
using test_support::Widened;

// Runs a copy of the program in a folder of its own and observes it from outside, through its
// process handle, its windows and the screen's pixels. ProgramUnderTest lays out the folder and
// the copy, Start launches it, and the process id it keeps is what the window searches filter by.
// The waits here for windows, exit and drawing poll through WaitFor, which runs the condition on
// the calling thread at least once and dispatches that thread's messages between polls.
// VisibilityWatch instead samples on a thread of its own, as a brief hide could fall between two
// polls.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The condition is asked a last time because it may have come true since the check above.
    if (GetTickCount() - start >= timeoutMs) return condition();
    // Keep this thread's own windows (if any) answering while we wait.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(pollMs);
  }
}

std::string DriverFolder() {
  char path[MAX_PATH * 2] = {};
  // The last byte is held back from the call and stays zero, so even a cut path is terminated.
  GetModuleFileNameA(nullptr, path, sizeof(path) - 1);
  std::string s(path);
  const size_t slash = s.find_last_of('\\');
  return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

std::string BuiltExePath() { return DriverFolder() + "\\Quillfinch.exe"; }

namespace {

struct FindData {
  DWORD pid;
  std::vector<HWND>* out;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam) {
  auto* data = reinterpret_cast<FindData*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == data->pid) data->out->push_back(window);
  // TRUE keeps the enumeration going; FALSE would end it at this window.
  return TRUE;
}

// The folder of the copies, one folder per test: QF_E2E_WORK when set (a
// test bench gives each bench its own, so that tests side by side never
// share one), otherwise e2e-work beside the driver.
std::string WorkFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("QF_E2E_WORK", folder, sizeof(folder));
  // A value too long for the buffer returns the size needed, not the text, and falls through to
  // the default folder.
  if (length > 0 && length < sizeof(folder)) return folder;
  return DriverFolder() + "\\e2e-work";
}

}  // namespace

ProgramUnderTest::ProgramUnderTest(const std::string& name) {
  const std::string root = WorkFolder();
  // CreateDirectoryA makes one level at a time, so the root comes before the test's folder.
  // Failure because a folder already exists is expected; what an earlier run left in it is emptied
  // below.
  CreateDirectoryA(root.c_str(), nullptr);
  m_folder = root + "\\" + name;
  CreateDirectoryA(m_folder.c_str(), nullptr);
  test_support::RemoveFolderContents(Widened(m_folder));
  m_exe = m_folder + "\\Quillfinch.exe";
  CopyFileA(BuiltExePath().c_str(), m_exe.c_str(), FALSE);
}

ProgramUnderTest::ProgramUnderTest(const std::string& name, const std::wstring& innerFolder) : ProgramUnderTest(name) {
  // The delegated constructor has emptied the folder and put a copy at its top; that one goes, so
  // that the copy in the inner folder is the only one.
  DeleteFileA(m_exe.c_str());
  m_wideFolder = Widened(m_folder) + L"\\" + innerFolder;
  CreateDirectoryW(m_wideFolder.c_str(), nullptr);
  m_wideExe = m_wideFolder + L"\\Quillfinch.exe";
  CopyFileW(Widened(BuiltExePath()).c_str(), m_wideExe.c_str(), FALSE);
  // The narrow paths may hold "?" where the code page lacks a character, and then do not spell the
  // real folder. Start and WideIniPath therefore go by the wide members whenever these are set.
  m_folder = Narrowed(m_wideFolder);
  m_exe = Narrowed(m_wideExe);
}

ProgramUnderTest::~ProgramUnderTest() {
  // Kill needs the handle to end the process and wait for it, so the handle is closed afterwards.
  Kill();
  if (m_process) CloseHandle(m_process);
}

std::string ProgramUnderTest::IniPath() const { return m_folder + "\\Quillfinch.ini"; }

std::wstring ProgramUnderTest::WideIniPath() const {
  return (m_wideFolder.empty() ? Widened(m_folder) : m_wideFolder) + L"\\Quillfinch.ini";
}

void ProgramUnderTest::WriteIni(const std::string& text) const { WriteFileBytes(IniPath(), text); }

bool ProgramUnderTest::Start() {
  // Only the handle of an earlier run is dropped; a process still running is not ended and can no
  // longer be reached by Kill, so end it before starting again. If the launch then fails,
  // m_process stays null and Running is false.
  if (m_process) {
    CloseHandle(m_process);
    m_process = nullptr;
  }
  PROCESS_INFORMATION pi{};
  if (!m_wideExe.empty()) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a path with spaces one argument.
    std::wstring commandLine = L"\"" + m_wideExe + L"\"";
    if (!CreateProcessW(m_wideExe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, m_wideFolder.c_str(),
                        &si, &pi)) {
      return false;
    }
  } else {
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    std::string commandLine = "\"" + m_exe + "\"";
    if (!CreateProcessA(m_exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, m_folder.c_str(), &si,
                        &pi)) {
      return false;
    }
  }
  CloseHandle(pi.hThread);
  // While this handle is open the system does not give the process id to another process, so
  // searches by m_pid stay valid even after the program has exited.
  m_process = pi.hProcess;
  m_pid = pi.dwProcessId;
  return true;
}

// A wait of 0 ms only asks: a timeout means the process has not ended. Before the first Start
// there is no handle, and the answer is false.
bool ProgramUnderTest::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

bool ProgramUnderTest::WaitForExit(DWORD* exitCode, DWORD timeoutMs) const {
  if (!m_process) return false;
  if (!WaitFor([&] { return !Running(); }, timeoutMs)) return false;
  DWORD code = 0;
  GetExitCodeProcess(m_process, &code);
  if (exitCode) *exitCode = code;
  return true;
}

void ProgramUnderTest::Kill() {
  if (Running()) {
    TerminateProcess(m_process, 1);
    // TerminateProcess returns before the process is gone; its exe cannot be replaced or deleted
    // until it is.
    WaitForSingleObject(m_process, 10000);
  }
}

HWND ProgramUnderTest::FindWindowOfClass(const char* className) const {
  const auto windows = TopLevelWindowsOf(m_pid, className);
  return windows.empty() ? nullptr : windows.front();
}

HWND ProgramUnderTest::WaitForWindowOfClass(const char* className, DWORD timeoutMs) const {
  HWND found = nullptr;
  // The condition stores what it finds, so after a timeout found holds the null of the last poll.
  WaitFor([&] { return (found = FindWindowOfClass(className)) != nullptr; }, timeoutMs);
  return found;
}

HWND ProgramUnderTest::WaitForOverlay(DWORD timeoutMs) const { return WaitForWindowOfClass(kOverlayClass, timeoutMs); }

std::vector<HWND> TopLevelWindowsOf(DWORD pid, const char* className) {
  std::vector<HWND> out;
  // Each search resumes behind the window found last, also when that one belonged to another
  // process.
  for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
       window = FindWindowExA(nullptr, window, className, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == pid) out.push_back(window);
  }
  return out;
}

std::vector<HWND> AllTopLevelWindowsOf(DWORD pid) {
  std::vector<HWND> out;
  FindData data{pid, &out};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&data));
  return out;
}

DWORD ThreadsOf(DWORD pid) {
  DWORD threads = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  // The snapshot covers the whole system, whatever id is given; a process no longer in it leaves
  // the count at 0.
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) threads = entry.cntThreads;
  }
  CloseHandle(snapshot);
  return threads;
}

ProcessFigures FiguresOf(DWORD pid) {
  ProcessFigures figures;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  // A process that cannot be opened keeps the defaults for these figures; the thread and window
  // counts below need no handle.
  if (process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
      figures.workingSetBytes = memory.WorkingSetSize;
      // PagefileUsage is the memory committed for this process alone, unlike the working set,
      // which includes shared pages.
      figures.privateBytes = memory.PagefileUsage;
    }
    figures.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    figures.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) figures.handles = handles;
    CloseHandle(process);
  }
  figures.threads = ThreadsOf(pid);
  figures.topLevelWindows = AllTopLevelWindowsOf(pid).size();
  return figures;
}

VisibilityWatch::VisibilityWatch(HWND window) : m_window(window) {
  m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

VisibilityWatch::~VisibilityWatch() {
  // The thread uses this object until it sees the flag, so the destructor waits for it to end.
  m_stop.store(true);
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
}

DWORD WINAPI VisibilityWatch::Run(LPVOID self) {
  auto* watch = static_cast<VisibilityWatch*>(self);
  // The state at the start is only the baseline: a window already visible does not count as a
  // show.
  bool visible = IsWindowVisible(watch->m_window) != FALSE;
  bool hiddenHere = false;  // a hide seen by this watch, so the time hidden is known
  // The time hidden runs from the start of the last sample that saw the
  // window shown to the end of the first that sees it shown again: it may
  // have been hidden for less, never for more. A sample that comes late (this
  // thread held up on a busy machine) makes it longer, so a short time seen
  // is one that happened.
  DWORD lastShownAt = GetTickCount();
  DWORD hiddenAfter = 0;
  while (!watch->m_stop.load()) {
    const DWORD asked = GetTickCount();
    const bool now = IsWindowVisible(watch->m_window) != FALSE;
    const DWORD answered = GetTickCount();
    if (now != visible) {
      if (now) {
        std::lock_guard<std::mutex> lock(watch->m_hiddenLock);
        // Last seen shown by a sample begun at tick 100, and shown again in one ended at 121,
        // gives 21. A window hidden since before the watch began gives INFINITE, as its hide was
        // not seen. The entry goes in before m_shows rises, so entry n is there once show n is
        // counted.
        watch->m_hiddenBeforeShow.push_back(hiddenHere ? answered - hiddenAfter : INFINITE);
        ++watch->m_shows;
      } else {
        ++watch->m_hides;
        hiddenHere = true;
        hiddenAfter = lastShownAt;
      }
    }
    // The tick from before the query is kept, as the window may have been hidden right after it
    // answered.
    if (now) lastShownAt = asked;
    visible = now;
    Sleep(1);
  }
  return 0;
}

// Shows are numbered from 1. INFINITE stands both for a show that has not come and for one whose
// hide was not seen.
DWORD VisibilityWatch::HiddenBeforeShowMs(int show) const {
  std::lock_guard<std::mutex> lock(m_hiddenLock);
  if (show < 1 || show > static_cast<int>(m_hiddenBeforeShow.size())) return INFINITE;
  return m_hiddenBeforeShow[show - 1];
}

std::string WindowText(HWND window) {
  char buf[4096] = {};
  GetWindowTextA(window, buf, sizeof(buf));
  return buf;
}

std::string ClassNameOf(HWND window) {
  char buf[256] = {};
  GetClassNameA(window, buf, sizeof(buf));
  return buf;
}

void MovePointer(int x, int y) { SetCursorPos(x, y); }

void ParkPointer() {
  const POINT park = test_support::ParkingPlace();
  MovePointer(park.x, park.y);
}

POINT PointerPosition() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return c;
}

std::vector<DWORD> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::vector<DWORD> pixels;
  platform::MemoryBitmap copy;
  // An empty area or a bitmap that could not be made gives an empty vector, which WaitUntilDrawn
  // never takes for a drawn window.
  if (width <= 0 || height <= 0 || !copy.Make(width, height)) return pixels;
  HDC screen = GetDC(nullptr);
  BitBlt(copy.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  // GDI may batch its calls; the copy must be finished before the bits are read directly.
  GdiFlush();
  pixels.assign(copy.bits(), copy.bits() + copy.count());
  // The top byte carries no colour and could make equal pixels compare unequal. What remains is
  // 0x00RRGGBB, with red and blue the other way round from the COLORREF of ScreenPixel.
  for (DWORD& px : pixels) px &= 0x00FFFFFF;
  return pixels;
}

// Drawn means two equal samples in a row that hold at least two colours, so a blank window of one
// colour runs into the timeout. The rectangle is read once, so the window must not move meanwhile.
bool WaitUntilDrawn(HWND window, DWORD timeoutMs) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT area{};
  GetWindowRect(window, &area);
  std::vector<DWORD> before = ScreenPixels(area);
  return WaitFor(
      [&] {
        std::vector<DWORD> now = ScreenPixels(area);
        const bool steady = !now.empty() && now == before;
        const bool drawn =
            steady && std::find_if(now.begin(), now.end(), [&](DWORD p) { return p != now[0]; }) != now.end();
        before.swap(now);
        return drawn;
      },
      timeoutMs, 100);
}

bool SaveScreenshot(const std::string& name) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    // Rows of a BMP are padded to a multiple of 4 bytes: a width of 1366 takes 4098 bytes and is
    // stored as 4100, while 1920 takes 5760 and needs no padding.
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    const DWORD imageBytes = stride * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at 14 + 40 = 54 bytes, since a 24-bit image has
    // no colour table.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageBytes;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    bytes.append(static_cast<const char*>(bits), imageBytes);
    const std::string folder = DriverFolder() + "\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    ok = WriteFileBytes(folder + "\\" + name + ".bmp", bytes);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace e2e
