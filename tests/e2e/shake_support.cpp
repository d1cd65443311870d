// Shaking the real pointer, and reading the enlarged cursor off the screen.
#include "tests/e2e/shake_support.h"

#include <cstdint>
#include <sstream>

#include "tests/common/square_image.h"

namespace e2e {

namespace {

constexpr int kOverlaySide = 256;
// Stands for "nothing drawn here" in the expected image, so pixels of this colour are not compared
// with the screen.
constexpr COLORREF kKey = RGB(255, 0, 255);

}  // namespace

Shaker::Shaker(std::vector<POINT> places, DWORD periodMs, PhaseShift shift)
    : m_places(std::move(places)),
      m_periodMs(periodMs),
      m_shift(shift),
      m_stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Shaker::~Shaker() {
  // The thread uses this object and waits on m_stop, so it must have ended before the handle is
  // closed.
  Stop();
  CloseHandle(m_stop);
}

// Ending an earlier run first keeps it to one thread at a time. The stroke count and the next
// place carry on between runs, so the limit is a total: after 12 strokes, Start(5) stops at 17.
void Shaker::Start(int strokeLimit) {
  Stop();
  m_limit.store(strokeLimit < 0 ? -1 : m_strokes.load() + strokeLimit);
  m_longestPauseMs.store(0);
  // The event is manual-reset and stays set after a Stop; without this the new thread would end
  // after its first stroke.
  ResetEvent(m_stop);
  m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

void Shaker::Stop() {
  // A thread that reached its limit has ended by itself, but its handle is still held and gets
  // closed below.
  if (!m_thread) return;
  SetEvent(m_stop);
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  m_thread = nullptr;
}

DWORD WINAPI Shaker::Run(LPVOID self) {
  auto* shaker = static_cast<Shaker*>(self);
  // Strokes follow a schedule rather than a pause after each, so that late
  // wake-ups do not slow the hand down. A hand that was held up does not
  // make up for it in a burst, though: strokes in quick succession could
  // bring the pointer round the places back to where a tick last saw it.
  DWORD due = GetTickCount();
  DWORD last = due;
  for (bool first = true;; first = false) {
    const int limit = shaker->m_limit.load();
    // Checked before the stroke, so a limit of 0 moves nothing.
    if (limit >= 0 && shaker->m_strokes.load() >= limit) return 0;
    const size_t next = shaker->m_next.load();
    const POINT p = shaker->m_places[next];
    MovePointer(p.x, p.y);
    const DWORD now = GetTickCount();
    // The first stroke has no predecessor in this run, so it measures no pause. The unsigned
    // difference holds across the tick count's wrap.
    if (!first && now - last > shaker->m_longestPauseMs.load()) shaker->m_longestPauseMs.store(now - last);
    last = now;
    shaker->m_next.store((next + 1) % shaker->m_places.size());
    const int strokes = ++shaker->m_strokes;
    // Counted from the due time, not from now: with a period of 20, a stroke due at 1020 but made
    // at 1027 is followed by one due at 1040, after a wait of 13.
    due += shaker->m_periodMs;
    if (shaker->m_shift.everyStrokes > 0 && strokes % shaker->m_shift.everyStrokes == 0) due += shaker->m_shift.ms;
    // A whole period or more behind (a signed difference, right across the
    // tick count's wrap): the next stroke a period from now.
    if (static_cast<LONG>(now - due) >= 0) due = now + shaker->m_periodMs;
    // The wait is both the pacing and the way to stop, so Stop need not sit out a period. The line
    // above has kept due from lying behind now, so the unsigned difference cannot wrap.
    if (WaitForSingleObject(shaker->m_stop, due - now) == WAIT_OBJECT_0) return 0;
  }
}

bool Shaker::ShakeUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  Start();
  const bool held = WaitFor(condition, timeoutMs, 2);
  Stop();
  return held;
}

void Shaker::ShakeFor(DWORD milliseconds) {
  Start();
  // A condition that never holds makes WaitFor run its full time.
  WaitFor([] { return false; }, milliseconds);
  Stop();
}

void Shaker::MakeStrokes(int count) {
  Start(count);
  // The thread ends itself at the limit; calling Stop straight away would cut the strokes short.
  // The count must not be negative, since Start takes that as no limit and this wait would not
  // end.
  WaitForSingleObject(m_thread, INFINITE);
  Stop();
}

POINT Shaker::Current() const {
  // m_next is one place ahead of the last stroke, so 0 means the last place in the list. Before
  // any stroke that place is returned too.
  const size_t next = m_next.load();
  return m_places[next == 0 ? m_places.size() - 1 : next - 1];
}

// Four shifts of 12 ms cover 48 of a 50 ms tick, which takes 40 strokes, or about two seconds.
Shaker StrokePerTick(POINT from, POINT to) { return Shaker({from, to}, 50, {10, 12}); }

std::vector<POINT> PlacesInARow(POINT centre, int step, int count) {
  std::vector<POINT> places;
  // Centre 500, step 100 and count 7 give 200 to 800. An even count sits half a step to the right:
  // 4 gives 400 to 700.
  const int first = centre.x - (count - 1) / 2 * step;
  for (int i = 0; i < count; ++i) places.push_back({first + i * step, centre.y});
  return places;
}

std::vector<POINT> PlacesAcross(HWND window, int step) {
  RECT r{};
  GetWindowRect(window, &r);
  return PlacesInARow({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, step, 5);
}

std::vector<POINT> PlacesInAColumn(POINT centre, int step, int count) {
  std::vector<POINT> places;
  // The row is laid out with x and y exchanged, and each place is turned back here.
  for (POINT p : PlacesInARow({centre.y, centre.x}, step, count)) places.push_back({p.y, p.x});
  return places;
}

std::vector<POINT> DesktopPlaces() {
  // In thousandths of the screen; tools/shake makes the same places.
  return {ScreenShare(104, 139), ScreenShare(260, 324), ScreenShare(417, 93), ScreenShare(677, 278),
          ScreenShare(781, 648)};
}

bool OverlayAt(HWND overlay, POINT pointer) {
  RECT r{};
  if (!GetWindowRect(overlay, &r)) return false;
  return r.left == pointer.x + 1 && r.top == pointer.y + 1 && r.right - r.left == kOverlaySide &&
         r.bottom - r.top == kOverlaySide;
}

bool KeyOrTint(COLORREF colour) {
  // Half key and half black gives (127, 0, 127), a tint; a plain grey has green equal to red and
  // is not one.
  return GetRValue(colour) == GetBValue(colour) && GetGValue(colour) < GetRValue(colour);
}

std::vector<COLORREF> EnlargedCursor(HCURSOR cursor, int side) {
  test_support::SquareImage want;
  // Filled with the key first, so that whatever the cursor leaves uncovered reads as key.
  want.Fill(kKey);
  want.DrawEnlarged(cursor, side, kKey);
  return want.Pixels();
}

std::vector<COLORREF> ScreenUnder(const RECT& overlay) {
  test_support::SquareImage screen;
  screen.CopyScreen(overlay.left, overlay.top);
  return screen.Pixels();
}

std::string EnlargedCursorDifference(const RECT& overlay, const std::vector<COLORREF>& want,
                                     const std::vector<COLORREF>& screen) {
  // Only the part on the screen: the overlay is not kept within it.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  int differing = 0;
  int tinted = 0;
  int cursorPixels = 0;
  std::ostringstream first;
  for (int y = 0; y < kOverlaySide; ++y) {
    for (int x = 0; x < kOverlaySide; ++x) {
      const LONG screenX = overlay.left + x;
      const LONG screenY = overlay.top + y;
      // With the overlay's left edge at 1900 on a screen 1920 wide, only columns 0 to 19 are
      // compared.
      if (screenX < 0 || screenY < 0 || screenX >= width || screenY >= height) continue;
      const COLORREF w = want[y * kOverlaySide + x];
      const COLORREF g = screen[y * kOverlaySide + x];
      if (w != kKey) ++cursorPixels;
      const bool tint = KeyOrTint(g);
      if (tint) ++tinted;
      // A tint counts anywhere, another colour only where the cursor draws. The increment runs
      // only for a differing pixel, and the first of them alone is described.
      if ((tint || (w != kKey && w != g)) && differing++ == 0) {
        first << " first at (" << x << ", " << y << "): want 0x" << std::hex << w << " got 0x" << g << std::dec;
      }
    }
  }
  // Must come before the check for no differences: a cursor wholly off the screen would otherwise
  // pass without one pixel compared.
  if (cursorPixels == 0) return "the cursor draws nothing at this size on the screen";
  if (differing == 0) return std::string();
  return std::to_string(differing) + " of the overlay's pixels differ, " + std::to_string(tinted) +
         " of them the key or a tint of it;" + first.str();
}

std::string EnlargedCursorDifference(const RECT& overlay, HCURSOR cursor, int side) {
  return EnlargedCursorDifference(overlay, EnlargedCursor(cursor, side), ScreenUnder(overlay));
}

std::string ArrowAtPointerMissing(HWND overlay, int side) {
  if (!IsWindowVisible(overlay) || !OverlayAt(overlay, PointerPosition())) return "the overlay is not at the pointer";
  RECT o{};
  GetWindowRect(overlay, &o);
  return EnlargedCursorDifference(o, LoadCursorA(nullptr, IDC_ARROW), side);
}

std::string ShakeUntilArrowShowsAt(Shaker& shake, HWND overlay, POINT place, int side) {
  // Replaced at each look made with the pointer on the place, so this text survives only if no
  // look ever found it there.
  std::string last = "the pointer never reached (" + std::to_string(place.x) + ", " + std::to_string(place.y) + ")";
  const bool shown = shake.ShakeUntil([&] {
    const POINT p = PointerPosition();
    if (p.x != place.x || p.y != place.y) return false;
    last = ArrowAtPointerMissing(overlay, side);
    return last.empty();
  });
  return shown ? std::string() : last;
}

}  // namespace e2e
