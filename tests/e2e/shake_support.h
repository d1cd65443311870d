// Shaking the real pointer from the test driver, and what the magnifier is
// expected to show, for the end-to-end tests of the magnifier.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace e2e {

// Every `everyStrokes` strokes, the next stroke comes `ms` later than its turn.
struct PhaseShift {
  int everyStrokes = 0;  // 0: never
  DWORD ms = 0;
};

// A hand shaking the pointer: a stroke every period to the next of the
// places, in cyclic order, made on a thread of its own so that the rate
// holds whatever the caller's conditions cost. Any two of the places should
// lie further apart than a trigger distance, and there should be enough of
// them (five or more at a 20 ms period) that two 50 ms ticks never see the
// same one: then every tick of a shake triggers.
class Shaker {
 public:
  explicit Shaker(std::vector<POINT> places, DWORD periodMs = 20, PhaseShift shift = {});
  ~Shaker();
  Shaker(const Shaker&) = delete;
  Shaker& operator=(const Shaker&) = delete;

  // Shakes until the condition holds (polled meanwhile) or the time-out
  // passes; returns whether it held. The pointer stays at the last place.
  bool ShakeUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultTimeoutMs);
  // Shakes for this long: the stimulus itself, not a wait for something.
  void ShakeFor(DWORD milliseconds);
  // Makes exactly this many strokes and returns after the last.
  void MakeStrokes(int count);
  // Starts shaking in the background until Stop (or the destructor).
  void Start(int strokeLimit = -1);
  void Stop();

  // Strokes made so far, and the place the last one went to.
  int Strokes() const { return m_strokes.load(); }
  POINT Current() const;
  // The longest time between two strokes since the last Start. On a busy
  // machine the hand's thread can be kept from running; a tick of the
  // program's (50 ms) that falls in such a pause sees the pointer still,
  // and the shake level drops as it should when a real hand stops.
  DWORD LongestPauseMs() const { return m_longestPauseMs.load(); }

 private:
  static DWORD WINAPI Run(LPVOID self);
  std::vector<POINT> m_places;
  DWORD m_periodMs;
  PhaseShift m_shift;
  std::atomic<int> m_strokes{0};
  std::atomic<int> m_limit{-1};
  std::atomic<size_t> m_next{0};
  std::atomic<DWORD> m_longestPauseMs{0};
  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
};

// A hand that the program's 50 ms ticks see stroke by stroke: a stroke at
// every tick, to and fro between two places. Where its strokes fall between
// the ticks is left to chance at the start (a stroke that lands on a tick may
// be seen by that tick or by the next); every ten strokes they move on by a
// quarter of a tick, so that within a few seconds the strokes have come
// between the ticks with room on both sides.
Shaker StrokePerTick(POINT from, POINT to);

// `count` places in a row across `centre`, `step` apart, left to right: any
// two lie at least `step` apart on x. And the same in a column, top down.
std::vector<POINT> PlacesInARow(POINT centre, int step, int count = 7);
std::vector<POINT> PlacesInAColumn(POINT centre, int step, int count = 7);
// Five places in a row across the middle of a window, `step` apart.
std::vector<POINT> PlacesAcross(HWND window, int step);

// Places over the bare desktop for a shake at the default trigger distances
// (an eighth of the screen across, a tenth down), the ones tools/shake uses,
// at the same shares of any screen: any two further apart than those, and
// on a screen of 1920 x 1080 or larger none under the overlay the place
// before leaves, all clear of the taskbar and of the centre, where the
// program's windows open. Five of them, so that a tick two or three strokes
// after the one before never finds the pointer at the same place.
std::vector<POINT> DesktopPlaces();

// Whether the window's top-left is the pointer + (1, 1) and it is 256 x 256.
bool OverlayAt(HWND overlay, POINT pointer);

// Empty when the overlay shows at the pointer and the screen there shows the
// system arrow at `side` pixels; otherwise what is wrong.
std::string ArrowAtPointerMissing(HWND overlay, int side);
// Shakes until, with the pointer at `place`, the screen shows the arrow at
// `side` pixels there as above; empty when it did before the time-out,
// otherwise what was wrong at the last look.
std::string ShakeUntilArrowShowsAt(Shaker& shake, HWND overlay, POINT place, int side);

// Whether a colour is the key RGB(255, 0, 255) or a tint of it, red and
// blue alike and green below them: what the key blended with a grey (a
// cursor's black, white or shadow) gives, and no cursor has.
bool KeyOrTint(COLORREF colour);

// The overlay's 256 x 256 pixels, row by row from the top: what the canvas
// holds of `cursor` drawn at `side` x `side` pixels at its top-left (each
// pixel the key or the cursor's own colour, by the program's rule), and
// what the screen shows under the overlay's rectangle, copied at once.
std::vector<COLORREF> EnlargedCursor(HCURSOR cursor, int side);
std::vector<COLORREF> ScreenUnder(const RECT& overlay);

// Compares a copy of the screen under the overlay's rectangle with what the
// canvas holds (EnlargedCursor): every pixel the cursor covers must show its
// colour there, and no pixel may show the key or a tint of it; of an overlay
// partly beyond the screen's edges, the part on the screen. Empty when they
// agree; otherwise how many differ and the first difference. The second
// form draws the cursor and copies the screen itself.
std::string EnlargedCursorDifference(const RECT& overlay, const std::vector<COLORREF>& want,
                                     const std::vector<COLORREF>& screen);
std::string EnlargedCursorDifference(const RECT& overlay, HCURSOR cursor, int side);

}  // namespace e2e
