// The magnifier overlay: the worker thread, the colour key of OverlayWindow,
// the canvas procedure and the image the canvas keeps. The worker operates
// OverlayWindow and 画板1 directly from its own thread; the UI thread owns
// both.
#include "magnifier/magnifier.h"

#include <cstdint>

#include "app/lifecycle.h"
#include "magnifier/enlarged_cursor.h"
#include "magnifier/magnifier_rules.h"
#include "magnifier/shake_state.h"
#include "platform/memory_bitmap.h"
#include "platform/unique_handle.h"
#include "platform/win_api.h"

namespace {

// The size of CURSORINFO in the 32-bit layout, the number Windows checks,
// rather than what the headers make of sizeof (docs/kept-on-purpose.md).
constexpr DWORD kCursorInfoSize = 20;

HBRUSH CanvasBrush(HWND canvas) { return reinterpret_cast<HBRUSH>(GetClassLongPtrA(canvas, GCLP_HBRBACKGROUND)); }

constexpr int kCanvasSide = kOverlaySize;

// The image the canvas shows, kept so that any repaint (a show, the part of
// the window a move brings onto the screen, the system's) puts it back. The
// worker writes it and puts it on the canvas; the canvas's WM_PAINT, on the
// UI thread, paints from it. Both hold the lock for as long as they touch
// it, and neither sends a message meanwhile (a move of the window waits for
// the UI thread, which may be waiting here). Made with the canvas, gone with
// it: the program has one canvas.
SRWLOCK g_keptLock = SRWLOCK_INIT;
platform::MemoryBitmap g_kept;

// The kept image onto the canvas, under the lock. No DC for a canvas that is
// not there: GetDC of no window is the screen's.
void PutKeptImageOnCanvas() {
  if (!画板1) return;
  platform::WindowDC dc(画板1);
  if (!dc) return;
  BitBlt(dc.get(), 0, 0, kCanvasSide, kCanvasSide, g_kept.dc(), 0, 0, SRCCOPY);
}

// The kept image and the canvas back to the key colour: a run that starts
// while the cursor is hidden draws nothing, and so shows nothing.
void ClearKeptImage() {
  const platform::ExclusiveLock lock(g_keptLock);
  if (!g_kept) return;
  g_kept.Fill(kOverlayKeyColour);
  PutKeptImageOnCanvas();
}

// The cursor to draw for `cursor`: itself when its image can be read. Under
// Wine a cursor belongs to the process that loaded it, and GetCursorInfo
// gives the one the window under the pointer set (over the desktop,
// explorer's): another process's cursor has no image here and DrawIconEx
// draws nothing with it, so the system arrow, loaded by this process, stands
// in. On Windows cursors are shared, the image always reads and nothing
// changes. The arrow is a shared cursor and must not be destroyed.
HCURSOR DrawableCursor(HCURSOR cursor) {
  // No cursor at all (a window set none): the pointer is invisible, and so
  // stays its enlarged image.
  if (!cursor) return nullptr;
  ICONINFO image{};
  if (!platform::Api().GetIconInfo(cursor, &image)) return LoadCursorA(nullptr, IDC_ARROW);
  // GetIconInfo hands over copies of the cursor's bitmaps.
  const platform::UniqueGdiObject mask(image.hbmMask);
  const platform::UniqueGdiObject colour(image.hbmColor);
  return cursor;
}

// The cursor's first frame, scaled to a square at the canvas's top-left,
// into the kept image and onto the canvas; the canvas cuts what lies beyond
// it. A drawing that cannot be made leaves the image as it was.
void DrawEnlargedCursor(EnlargedCursor& enlarged, HCURSOR cursor, int32_t drawnLevel) {
  if (!enlarged.Draw(DrawableCursor(cursor), ImageSide(drawnLevel))) return;
  const platform::ExclusiveLock lock(g_keptLock);
  if (!g_kept) return;
  enlarged.PutInto(g_kept, kOverlayKeyColour);
  PutKeptImageOnCanvas();
}

// Moves one edge of the window to the pointer + 1, keeping its size; the
// other edge stays where the window is.
void MoveEdgeToPointer(bool horizontal) {
  POINT pointer{};
  if (!platform::Api().GetCursorPos(&pointer)) return;  // keep the window where it is
  RECT r{};
  GetWindowRect(OverlayWindow, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (horizontal) {
    r.left = OverlayEdge(pointer.x);
  } else {
    r.top = OverlayEdge(pointer.y);
  }
  MoveWindow(OverlayWindow, r.left, r.top, width, height, TRUE);
}

// This thread's own queue; the worker owns no window, so normally it is empty.
void DispatchOwnQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Ends once the tick count has advanced by more than 10 ms, having
// dispatched whatever waited in this thread's queue.
void PauseBetweenPasses() {
  const uint32_t start = GetTickCount();
#if defined(QF_SPIN_PAUSE)
  for (;;) {
    DispatchOwnQueue();
    if (PauseOver(start, GetTickCount())) return;
  }
#else
  // One look at the queue, then sleep for what is left rather than spin, so
  // a shown overlay does not keep a processor busy. Nothing posts to this
  // thread (it owns no window); a message that did would wait at most one
  // pass. A wait that watched the queue as well would buy nothing, and under
  // Wine each look at the queue is a round trip to the wineserver, as dear
  // as a move of the window, where a sleep asks nothing of it.
  DispatchOwnQueue();
  for (uint32_t now = GetTickCount(); !PauseOver(start, now); now = GetTickCount()) {
    Sleep(PauseLeftMs(start, now));
  }
#endif
}

}  // namespace

void ApplyColourKey(HWND window, COLORREF colour) {
  // The enlarged image is a picture, not something to click: transparent to
  // the mouse, so every click and move goes to what lies beneath, and never
  // activated, so the keyboard stays with the window the user works in (Esc
  // to the overlay would close it and end the program). No bit of the
  // previous extended style remains.
  SetWindowLongA(window, GWL_EXSTYLE, kOverlayExStyle);
  SetLayeredWindowAttributes(window, colour, 255, LWA_COLORKEY);
}

namespace {

void OnCanvasCreated() {
  const platform::ExclusiveLock lock(g_keptLock);
  if (g_kept.Make(kCanvasSide, kCanvasSide)) g_kept.Fill(kOverlayKeyColour);
}

void OnCanvasPaint(HWND window) {
  platform::PaintScope paint(window);
  const RECT& area = paint.area();
  const platform::ExclusiveLock lock(g_keptLock);
  if (g_kept) {
    BitBlt(paint.dc(), area.left, area.top, area.right - area.left, area.bottom - area.top, g_kept.dc(), area.left,
           area.top, SRCCOPY);
  } else {
    FillRect(paint.dc(), &area, CanvasBrush(window));  // no image could be kept: transparent
  }
}

void OnCanvasDestroyed() {
  const platform::ExclusiveLock lock(g_keptLock);
  g_kept.Drop();
}

}  // namespace

LRESULT CALLBACK CanvasWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCanvasCreated();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints the whole invalid area itself
    case WM_PAINT:
      OnCanvasPaint(window);
      return 0;
    case WM_NCDESTROY:
      OnCanvasDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI MagnifierLoop(LPVOID) {
  // Shown without activation: a shake must not take the keyboard focus from
  // the window the user is typing in.
  ShowWindow(OverlayWindow, SW_SHOWNA);
  // Fresh for every run, so the first pass with a showing cursor redraws.
  HCURSOR drawnCursor = nullptr;
  int32_t drawnLevel = 0;
  // Carries over between passes: a failed read acts on the previous values.
  CURSORINFO info{};
  // Its squares, kept for the run: a run may draw at every tick.
  EnlargedCursor enlarged(kCanvasSide);

  // A window closed from outside takes the shake timer with it, so nothing
  // would ever lower ShowMagnifier again: the run ends with the window.
  while (ShowMagnifier.load() != 0 && IsWindow(OverlayWindow)) {
    info.cbSize = kCursorInfoSize;
    platform::Api().GetCursorInfo(&info);
    // Hidden (0) or suppressed (2): the window keeps its place and image.
    if (info.flags == CURSOR_SHOWING) {
      if (info.hCursor != drawnCursor || drawnLevel != ShakeLevel.load()) {
        drawnCursor = info.hCursor;
        drawnLevel = DrawnLevelFor(ShakeLevel.load());
        DrawEnlargedCursor(enlarged, drawnCursor, drawnLevel);
      }
      MoveEdgeToPointer(true);
      MoveEdgeToPointer(false);
    }
    PauseBetweenPasses();
  }

  ClearKeptImage();
  ShowWindow(OverlayWindow, SW_HIDE);
  // Last: a tick that finds it 0 may start the next worker at once.
  MagnifierRunning.store(0);
  return 0;
}
