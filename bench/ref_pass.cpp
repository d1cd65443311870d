// The floor of the cost while the overlay shows: exactly the calls of a
// magnifier pass, on a window made like the overlay (256 x 256,
// colour-keyed, transparent to the mouse, never activated, topmost, a
// canvas of the key colour, owned by the UI thread) and made from a worker
// thread, as the magnifier makes them: GetCursorInfo; then GetCursorPos,
// GetWindowRect and MoveWindow for the left edge, and again for the top
// edge. Between passes it waits as cheaply as the magnifier's pause can:
// the one look at the thread's own queue that the pause makes (a
// PeekMessage, under Wine a round trip to the wineserver), then one Sleep
// for the rest of the pause, which ends by the program's own rule
// (magnifier_rules.h). What Quillfinch costs beyond this is its own to
// mend; this much its passes ask for.
//
// Like the overlay it shows the enlarged arrow, made as the overlay makes
// its image (each pixel the key or the arrow's own colour), and redraws it
// whenever the shake level changes, the level coming from the program's own
// shake step (shake_detector.h) on the program's 50 ms tick with the
// program's settings for the bench. A window with something to show costs
// more to move (under Wine the X server redraws it and the desktop it
// uncovers) than one that is all key colour, and a redraw costs more than a
// move; on a loaded machine the driver's shake stalls now and then, a tick
// sees the pointer still and the level wavers. Quillfinch redraws for each
// such change, and so does the floor, so that the same weather costs both
// alike.
//
// The passes run between the driver's kBeginPasses and kEndPasses.
#include <atomic>
#include <cstdint>

#include "bench/ref_window.h"
#include "magnifier/enlarged_cursor.h"
#include "magnifier/magnifier.h"
#include "magnifier/magnifier_rules.h"
#include "magnifier/shake_detector.h"
#include "platform/memory_bitmap.h"
#include "platform/window_class.h"

namespace {

constexpr int kSide = 256;
constexpr COLORREF kKeyColour = RGB(255, 0, 255);
constexpr const char* kCanvasClass = "QuillfinchBenchPassCanvas";

HWND g_window = nullptr;
HWND g_canvas = nullptr;
std::atomic<int32_t> g_passing{0};
std::atomic<int32_t> g_passes{0};

void MoveEdgeToPointer(bool horizontal) {
  POINT pointer{};
  GetCursorPos(&pointer);
  RECT r{};
  GetWindowRect(g_window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (horizontal) {
    r.left = OverlayEdge(pointer.x);
  } else {
    r.top = OverlayEdge(pointer.y);
  }
  MoveWindow(g_window, r.left, r.top, width, height, TRUE);
}

void Pause() {
  const uint32_t start = GetTickCount();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageA(&msg);
  for (uint32_t now = start; !PauseOver(start, now); now = GetTickCount()) Sleep(PauseLeftMs(start, now));
}

// The shake level, stepped on the UI thread's timer, read by the worker.
ShakeState g_shake{};
std::atomic<int32_t> g_level{0};

void OnTick() {
  POINT x{}, y{};
  GetCursorPos(&x);
  GetCursorPos(&y);
  g_shake = ShakeStep(g_shake, x.x, y.y, bench::kTriggerDistance, bench::kTriggerDistance, bench::kSensitivity).State;
  g_level.store(g_shake.ShakeLevel);
}

// The arrow at 16 pixels a level, cut by the canvas's edges, made as the
// overlay makes its image (EnlargedCursor) into an image of the run's own,
// and put on the canvas.
void DrawEnlargedArrow(EnlargedCursor& enlarged, platform::MemoryBitmap& image, int32_t level) {
  if (!image && !image.Make(kSide, kSide)) return;
  if (!enlarged.Draw(LoadCursorA(nullptr, IDC_ARROW), ImageSide(level))) return;
  enlarged.PutInto(image, kKeyColour);
  HDC dc = GetDC(g_canvas);
  BitBlt(dc, 0, 0, kSide, kSide, image.dc(), 0, 0, SRCCOPY);
  ReleaseDC(g_canvas, dc);
}

DWORD WINAPI Passes(LPVOID) {
  ShowWindow(g_window, SW_SHOWNA);
  CURSORINFO info{};
  int32_t drawnLevel = 0;
  // Kept for the run, as the overlay keeps its own.
  EnlargedCursor enlarged(kSide);
  platform::MemoryBitmap image;
  while (g_passing.load() != 0) {
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    const int32_t level = DrawnLevelFor(g_level.load());
    if (level != drawnLevel) {
      drawnLevel = level;
      DrawEnlargedArrow(enlarged, image, drawnLevel);
    }
    MoveEdgeToPointer(true);
    MoveEdgeToPointer(false);
    g_passes.fetch_add(1);
    Pause();
  }
  ShowWindow(g_window, SW_HIDE);
  return 0;
}

void CreatePassWindow(HWND owner) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  platform::RegisterWindowClass(instance, bench::kPassWindowClass, DefWindowProcA);
  // The brush lives as long as the class, that is as long as the process.
  platform::RegisterWindowClass(instance, kCanvasClass, DefWindowProcA, CreateSolidBrush(kKeyColour));
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kSide) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kSide) / 2;
  g_window = CreateWindowExA(WS_EX_TOOLWINDOW, bench::kPassWindowClass, "", WS_POPUP, left, top, kSide, kSide, owner,
                             nullptr, instance, nullptr);
  SetWindowPos(g_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  g_canvas = CreateWindowExA(0, kCanvasClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kSide, kSide, g_window, nullptr,
                             instance, nullptr);
  SetWindowLongA(g_window, GWL_EXSTYLE, kOverlayExStyle);
  SetLayeredWindowAttributes(g_window, kKeyColour, 255, LWA_COLORKEY);
}

LRESULT OnDriverMessage(UINT message) {
  if (message == bench::kBeginPasses && g_passing.exchange(1) == 0) {
    g_passes.store(0);
    HANDLE thread = CreateThread(nullptr, 0, Passes, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    return 1;
  }
  if (message == bench::kEndPasses) {
    // Not waited for: its moves need this thread's message loop. It hides
    // the window and ends after its pass.
    g_passing.store(0);
    return g_passes.load();
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  bench::ReferenceHooks hooks;
  hooks.onTick = OnTick;
  hooks.onCreated = CreatePassWindow;
  hooks.onAppMessage = OnDriverMessage;
  return bench::RunReferenceWindow(instance, hooks);
}
