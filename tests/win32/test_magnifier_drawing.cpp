// What the magnifier puts on the screen: the cursor under the real pointer,
// enlarged at the overlay's top-left, the key colour transparent around it,
// redrawn when the cursor or the level changes and only then; only the
// cursor's own colours, never a tint of the key; the image kept, so that no
// repaint wipes it, and cleared when a run ends; the system arrow in place
// of a cursor whose image cannot be read; the parts of a cursor that invert
// what lies beneath, visible. And the colour key's extended style.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer_win.h"
#include "platform/unique_handle.h"
#include "tests/common/square_image.h"
#include "tests/win32/overlay_fixture.h"

namespace {

using overlay_test::g_cursorChangesSeen;
using overlay_test::g_cursorInfoCalls;
using test_support::kPumpTimeoutMs;
using test_support::PumpUntil;

constexpr COLORREF kBeneath = RGB(30, 110, 190);
constexpr COLORREF kMarker = RGB(0, 200, 0);
constexpr int kSide = test_support::SquareImage::kSide;

// The pointer over each of the two windows beneath; the overlay then lies
// wholly over the same window.
constexpr int kHandWindowLeft = 100;
constexpr int kArrowWindowLeft = 700;
constexpr int kInvertingWindowLeft = 1300;
constexpr POINT kOverHand = {300, 300};
constexpr POINT kOverArrow = {900, 300};
constexpr POINT kOverInverting = {1500, 300};

// 256 x 256 pixels, as COLORREFs, row by row from the top.
using Image = std::vector<COLORREF>;

// GetIconInfo through the seam: counts the calls, keeps the bitmaps the last
// successful one handed over, and refuses one cursor the way Wine refuses a
// cursor of another process.
std::atomic<int> g_iconInfoCalls{0};
std::atomic<HCURSOR> g_unreadable{nullptr};
std::atomic<HBITMAP> g_handedMask{nullptr};
std::atomic<HBITMAP> g_handedColour{nullptr};

BOOL WINAPI WatchedGetIconInfo(HICON icon, PICONINFO info) {
  ++g_iconInfoCalls;
  if (icon == g_unreadable.load()) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  const BOOL ok = platform::RealApi().GetIconInfo(icon, info);
  if (ok) {
    g_handedMask = info->hbmMask;
    g_handedColour = info->hbmColor;
  }
  return ok;
}

// GetCursorInfo as the fixture gives it, but with no cursor at all: what a
// window that hid the pointer with SetCursor(NULL) gives.
BOOL WINAPI NoCursorGetCursorInfo(PCURSORINFO info) {
  const BOOL ok = overlay_test::CountingGetCursorInfo(info);
  info->hCursor = nullptr;
  return ok;
}

// A monochrome 32 x 32 cursor of four bands of 8 rows in its left half:
// pixels that invert what lies beneath, black, white, and transparent; its
// right half is transparent. As AND and XOR planes, one bit per pixel.
HCURSOR MakeInvertingCursor() {
  BYTE andPlane[32 * 4];
  BYTE xorPlane[32 * 4];
  for (int row = 0; row < 32; ++row) {
    const int band = row / 8;
    // AND 1 XOR 1 inverts, 0 0 is black, 0 1 white, 1 0 transparent.
    const BYTE leftAnd = band == 0 || band == 3 ? 0xFF : 0x00;
    const BYTE leftXor = band == 0 || band == 2 ? 0xFF : 0x00;
    for (int byte = 0; byte < 4; ++byte) {
      andPlane[row * 4 + byte] = byte < 2 ? leftAnd : 0xFF;
      xorPlane[row * 4 + byte] = byte < 2 ? leftXor : 0x00;
    }
  }
  return CreateCursor(GetModuleHandleA(nullptr), 0, 0, 32, 32, andPlane, xorPlane);
}

// Whether each colour of the two is within `tolerance` of the other's.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A 32 x 32 cursor with an alpha channel: bands of four rows across its left
// half, each a colour at a coverage, the coverage falling as towards a soft
// edge and its shadow; the right half is transparent. One band is of the key
// colour itself.
struct Band {
  COLORREF colour;
  BYTE alpha;
};
constexpr Band kSoftBands[] = {
    {RGB(200, 40, 40), 255},  {RGB(40, 120, 200), 160}, {RGB(0, 0, 0), 128}, {RGB(255, 255, 255), 127},
    {kOverlayKeyColour, 255}, {RGB(250, 250, 250), 96}, {RGB(0, 0, 0), 35},  {RGB(0, 0, 0), 0},
};
HCURSOR MakeSoftEdgedCursor() {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = 32;
  header.bV5Height = -32;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!colour) return nullptr;
  // The AND mask is set where the cursor is wholly transparent.
  BYTE andPlane[32 * 4];
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < 32; ++y) {
    const Band& band = kSoftBands[y / 4];
    for (int x = 0; x < 32; ++x) {
      const BYTE alpha = x < 16 ? band.alpha : 0;
      pixels[y * 32 + x] = (uint32_t{alpha} << 24) | (uint32_t{GetRValue(band.colour)} << 16) |
                           (uint32_t{GetGValue(band.colour)} << 8) | GetBValue(band.colour);
    }
    for (int byte = 0; byte < 4; ++byte) andPlane[y * 4 + byte] = byte < 2 && band.alpha != 0 ? 0x00 : 0xFF;
  }
  HBITMAP mask = CreateBitmap(32, 32, 1, 1, andPlane);
  ICONINFO info{FALSE, 0, 0, mask, colour};
  HCURSOR cursor = CreateIconIndirect(&info);  // copies both bitmaps
  DeleteObject(mask);
  DeleteObject(colour);
  return cursor;
}

// A monochrome I-beam of 32 x 32 as Windows' classic one is made: its stem
// and serifs invert what lies beneath, the rest is transparent.
HCURSOR MakeIBeamCursor() {
  BYTE andPlane[32 * 4];
  BYTE xorPlane[32 * 4] = {};
  FillMemory(andPlane, sizeof(andPlane), 0xFF);
  for (int y = 4; y < 28; ++y) {
    const bool serif = y < 6 || y >= 26;
    for (int x = serif ? 11 : 15; x <= (serif ? 20 : 16); ++x) xorPlane[y * 4 + x / 8] |= 0x80 >> (x % 8);
  }
  return CreateCursor(GetModuleHandleA(nullptr), 16, 16, 32, 32, andPlane, xorPlane);
}

// What the overlay must show of `cursor` enlarged `scale` times, read from
// the cursor's own bitmaps rather than drawn: each of its pixels a square of
// the screen's, where its alpha is 128 of 255 or more its colour at full
// strength, where it inverts (a monochrome cursor's AND and XOR bits both
// set) the key inverted, its black or white where the AND bit is clear, and
// elsewhere the window beneath. Empty when the cursor is not 32 x 32 or its
// bitmaps cannot be read.
Image OwnColoursEnlarged(HCURSOR cursor, int scale) {
  ICONINFO info{};
  if (!GetIconInfo(cursor, &info)) return Image();
  const platform::UniqueGdiObject maskOwner(info.hbmMask);
  const platform::UniqueGdiObject colourOwner(info.hbmColor);
  const bool monochrome = info.hbmColor == nullptr;
  const int rows = monochrome ? 64 : 32;
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof(mask), &mask);
  if (mask.bmWidth != 32 || mask.bmHeight != rows) return Image();
  BITMAPINFO wanted{};
  wanted.bmiHeader.biSize = sizeof(wanted.bmiHeader);
  wanted.bmiHeader.biWidth = 32;
  wanted.bmiHeader.biHeight = -rows;
  wanted.bmiHeader.biPlanes = 1;
  wanted.bmiHeader.biBitCount = 32;
  wanted.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> bits(32 * rows);
  HDC screen = GetDC(nullptr);
  const int read =
      GetDIBits(screen, monochrome ? info.hbmMask : info.hbmColor, 0, rows, bits.data(), &wanted, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (read != rows) return Image();
  auto colourOf = [](uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); };
  Image image(kSide * kSide, kBeneath);
  for (int y = 0; y < kSide && y / scale < 32; ++y) {
    for (int x = 0; x < kSide && x / scale < 32; ++x) {
      const uint32_t pixel = bits[(y / scale) * 32 + x / scale];
      COLORREF& shown = image[y * kSide + x];
      if (!monochrome) {
        if ((pixel >> 24) >= 128) shown = colourOf(pixel);
        continue;
      }
      const bool andBit = (pixel & 0xFFFFFF) != 0;
      const COLORREF xorColour = colourOf(bits[(32 + y / scale) * 32 + x / scale]);
      if (!andBit) {
        shown = xorColour;
      } else if (xorColour != 0) {
        shown = kOverlayKeyColour ^ 0x00FFFFFF;
      }
    }
  }
  return image;
}

// Pixels of the screen's image that are neither what lies beneath nor one of
// the colours the cursor has: tints of the key, say.
int ForeignColours(const Image& own, const Image& got) {
  const std::set<COLORREF> colours(own.begin(), own.end());
  int foreign = 0;
  for (COLORREF c : got) {
    if (c == kBeneath) continue;
    if (std::none_of(colours.begin(), colours.end(), [&](COLORREF o) { return Near(o, c, 1); })) ++foreign;
  }
  return foreign;
}

// What the overlay should show: the cursor drawn at `side` as the canvas
// holds it, with the key colour letting the window beneath through.
Image Expected(HCURSOR cursor, int side, const RECT* marker = nullptr) {
  test_support::SquareImage drawn;
  drawn.Fill(kOverlayKeyColour);
  if (side > 0) drawn.DrawEnlarged(cursor, side, kOverlayKeyColour);
  if (marker) drawn.Fill(*marker, kMarker);
  Image image = drawn.Pixels();
  for (COLORREF& c : image) {
    if (c == kOverlayKeyColour) c = kBeneath;
  }
  return image;
}

Image ScreenAt(const RECT& r) {
  test_support::SquareImage screen;
  screen.CopyScreen(r.left, r.top);
  return screen.Pixels();
}

// Empty when the two agree, each colour within `tolerance` of each other;
// otherwise how and where they first differ.
std::string Difference(const Image& want, const Image& got, int tolerance = 0) {
  int count = 0;
  std::ostringstream first;
  for (size_t i = 0; i < want.size(); ++i) {
    if (Near(want[i], got[i], tolerance)) continue;
    if (count++ == 0) {
      first << " first at (" << i % kSide << ", " << i / kSide << "): want 0x" << std::hex << want[i] << " got 0x"
            << got[i] << std::dec;
    }
  }
  if (count == 0) return std::string();
  return std::to_string(count) + " pixels differ;" + first.str();
}

class MagnifierDrawingTest : public overlay_test::OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    m_hand = LoadCursorA(nullptr, IDC_HAND);
    m_arrow = LoadCursorA(nullptr, IDC_ARROW);
    m_handWindow = MakeBeneath("QfTestHandBeneath", m_hand, kHandWindowLeft);
    m_arrowWindow = MakeBeneath("QfTestArrowBeneath", m_arrow, kArrowWindowLeft);
    m_inverting = MakeInvertingCursor();
    ASSERT_NE(m_inverting, nullptr);
    m_soft = MakeSoftEdgedCursor();
    ASSERT_NE(m_soft, nullptr);
    m_iBeam = MakeIBeamCursor();
    ASSERT_NE(m_iBeam, nullptr);
    m_invertingWindow = MakeBeneath("QfTestInvertingBeneath", m_inverting, kInvertingWindowLeft);
    ASSERT_NE(m_handWindow, nullptr);
    ASSERT_NE(m_arrowWindow, nullptr);
    ASSERT_NE(m_invertingWindow, nullptr);
    // The real pointer, which also gives the real cursor of the window under it.
    platform::Api().GetCursorPos = platform::RealApi().GetCursorPos;
  }
  void TearDown() override {
    OverlayTest::TearDown();
    DestroyWindow(m_handWindow);
    DestroyWindow(m_arrowWindow);
    DestroyWindow(m_invertingWindow);
    test_support::PumpPending();
    // Its class goes with this test; the cursor is this test's own.
    UnregisterClassA("QfTestInvertingBeneath", GetModuleHandleA(nullptr));
    if (m_inverting) DestroyCursor(m_inverting);
    if (m_soft) DestroyCursor(m_soft);
    if (m_iBeam) DestroyCursor(m_iBeam);
  }

  // A plain window of this process with a known class cursor and colour.
  static HWND MakeBeneath(const char* className, HCURSOR cursor, int left) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = CreateSolidBrush(kBeneath);
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, left, 100, 600, 800, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(window);
    return window;
  }

  // The cursor that the window beneath a point sets.
  HCURSOR CursorBeneath(POINT p) const {
    return p.x < kArrowWindowLeft ? m_hand : p.x < kInvertingWindowLeft ? m_arrow : m_inverting;
  }

  // Moves the pointer to p, stepping aside first: a position the pointer
  // already holds moves nothing, and only a move makes the window beneath
  // set its cursor.
  // A position the pointer already holds moves nothing, so it first steps
  // aside. The step goes down and to the left: a pass of the worker may read
  // the pointer there and put the overlay at that point + 1, and from there
  // the overlay must not cover p, nor from p + 1 that point; a window that
  // moves from under the pointer leaves its cursor behind under Wine, and
  // the arrow of the overlay would stay.
  static void MovePointerTo(POINT p) {
    SetCursorPos(p.x - 3, p.y + 3);
    SetCursorPos(p.x, p.y);
  }

  // Whether the pointer is at p with the cursor of the window beneath; if
  // not, moves it there again. Under Wine the X server takes the moves
  // asynchronously: an older position can come back after a newer one, and
  // with it the cursor of the window there.
  bool PointerHeldAt(POINT p) const {
    POINT now{};
    GetCursorPos(&now);
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    platform::RealApi().GetCursorInfo(&info);
    if (now.x == p.x && now.y == p.y && info.hCursor == CursorBeneath(p)) return true;
    MovePointerTo(p);
    return false;
  }

  // Moves the real pointer there and waits until the window beneath has set
  // its cursor.
  void PointTo(POINT p) {
    MovePointerTo(p);
    ASSERT_TRUE(PumpUntil([&] { return PointerHeldAt(p); })) << "the window beneath never set its cursor";
  }

  bool OverlayAtPointer(POINT p) {
    const RECT r = OverlayRect();
    return r.left == p.x + 1 && r.top == p.y + 1 && r.right - r.left == kSide && r.bottom - r.top == kSide;
  }

  // Waits until the overlay sits at the pointer and the screen shows `want`
  // there; reports the last difference when it does not.
  void ExpectShown(POINT p, const Image& want, const char* what) {
    std::string last = "the overlay never reached the pointer";
    const bool shown = PumpUntil([&] {
      if (!PointerHeldAt(p) || !OverlayAtPointer(p)) return false;
      last = Difference(want, ScreenAt(OverlayRect()));
      return last.empty();
    });
    EXPECT_TRUE(shown) << what << ": " << last << CursorsSeen();
  }

  // The pointer over the hand window and the magnifier showing at this
  // level. The worker starts as a tick would start it; the level is set once
  // the window has settled at the pointer, so that the image looked at is
  // drawn with the pointer held there. `drawn` is the cursor whose image
  // should show (the hand by default).
  void ShowHandAt(int32_t level, HCURSOR drawn = nullptr) {
    ASSERT_NO_FATAL_FAILURE(PointTo(kOverHand));
    ShakeLevel = level == 1 ? 2 : 1;
    ShowMagnifier = 1;
    StartMagnifier();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(OverlayWindow) && OverlayAtPointer(kOverHand); }));
    ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(画板1, nullptr, FALSE); }));
    ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(2));
    // The worker draws the cursor the pointer has when the level changes.
    ASSERT_NO_FATAL_FAILURE(PointTo(kOverHand));
    ShakeLevel = level;
    ExpectShown(kOverHand, Expected(drawn ? drawn : m_hand, 16 * level), "first shown over the hand");
  }

  std::string CursorsSeen() const {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    platform::RealApi().GetCursorInfo(&info);
    auto name = [&](HCURSOR c) {
      return c == m_hand ? "hand" : c == m_arrow ? "arrow" : c == m_inverting ? "inverting cursor" : "another";
    };
    return std::string("; the worker last saw the ") + name(overlay_test::g_lastCursorSeen.load()) +
           ", the pointer now has the " + name(info.hCursor);
  }

  // The worker's pointer held at p and its cursor held at `cursor` through
  // the seam, whatever the real pointer does.
  static void HoldPointerAndCursor(POINT p, HCURSOR cursor) {
    overlay_test::g_fakeX = p.x;
    overlay_test::g_fakeY = p.y;
    platform::Api().GetCursorPos = overlay_test::FakeGetCursorPos;
    overlay_test::g_heldCursor = cursor;
  }

  // With the pointer held (HoldPointerAndCursor): waits until the overlay
  // sits at p and the screen shows `want` there, each colour within
  // `tolerance`; reports the last difference when it does not.
  void ExpectHeldShown(POINT p, const Image& want, const char* what, int tolerance = 0) {
    std::string last = "the overlay never reached the pointer";
    const bool shown = PumpUntil([&] {
      if (!IsWindowVisible(OverlayWindow) || !OverlayAtPointer(p)) return false;
      last = Difference(want, ScreenAt(OverlayRect()), tolerance);
      return last.empty();
    });
    EXPECT_TRUE(shown) << what << ": " << last;
  }

  // Lets the worker make a few more passes.
  void LetPassesGoBy(int passes) {
    const int target = g_cursorInfoCalls.load() + passes;
    ASSERT_TRUE(PumpUntil([&] { return g_cursorInfoCalls.load() >= target; }));
  }

  HCURSOR m_hand = nullptr;
  HCURSOR m_arrow = nullptr;
  HCURSOR m_inverting = nullptr;
  HCURSOR m_soft = nullptr;
  HCURSOR m_iBeam = nullptr;
  HWND m_handWindow = nullptr;
  HWND m_arrowWindow = nullptr;
  HWND m_invertingWindow = nullptr;
};

TEST_F(MagnifierDrawingTest, ShowsTheCursorUnderThePointerEnlargedAndRedrawsOnEveryChange) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(5));

  ShakeLevel = 12;
  ExpectShown(kOverHand, Expected(m_hand, 192), "hand at level 12");

  // 16 fills the canvas exactly; beyond it only the top-left 256 x 256 shows.
  ShakeLevel = 16;
  ExpectShown(kOverHand, Expected(m_hand, 256), "hand at level 16");
  ShakeLevel = 20;
  ExpectShown(kOverHand, Expected(m_hand, 320), "hand at level 20");

  ASSERT_NO_FATAL_FAILURE(PointTo(kOverArrow));
  ExpectShown(kOverArrow, Expected(m_arrow, 320), "arrow at level 20");

  ShakeLevel = 7;
  ExpectShown(kOverArrow, Expected(m_arrow, 112), "arrow at level 7");
}

TEST_F(MagnifierDrawingTest, UnchangedCursorAndLevelLeaveTheCanvasAlone) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(5));

  // Something on the canvas beside the image: only a redraw would clear it.
  // Passes in which the worker saw the cursor change (an old position that
  // came back for a moment, see PointerHeldAt) redraw by rule; then the
  // marker goes on again, for passes that see nothing new.
  const RECT marker{200, 200, 240, 240};
  for (int attempt = 0; attempt < 5; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(PointTo(kOverHand));
    ExpectShown(kOverHand, Expected(m_hand, 80), "before the marker");
    HDC dc = GetDC(画板1);
    HBRUSH brush = CreateSolidBrush(kMarker);
    FillRect(dc, &marker, brush);
    DeleteObject(brush);
    ReleaseDC(画板1, dc);
    const int changes = g_cursorChangesSeen.load();
    ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(10));
    if (g_cursorChangesSeen.load() == changes) break;
  }
  EXPECT_EQ(Difference(Expected(m_hand, 80, &marker), ScreenAt(OverlayRect())), "");

  ShakeLevel = 6;
  ExpectShown(kOverHand, Expected(m_hand, 96), "a new level clears and redraws");
}

TEST_F(MagnifierDrawingTest, FollowingThePointerKeepsTheImage) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(6));
  for (POINT p : {POINT{kOverHand.x + 40, kOverHand.y + 20}, POINT{kOverHand.x - 30, kOverHand.y + 50}}) {
    SetCursorPos(p.x, p.y);
    ExpectShown(p, Expected(m_hand, 96), "moved without a redraw");
  }
}

// The image holds the cursor's own colours and no others: where the cursor
// is mostly transparent (its soft edge, its shadow) the window beneath shows
// through, where it is mostly opaque its colour shows at full strength, not
// blended with the key; a monochrome I-beam's inverting pixels invert the
// key, so it shows. What the screen must show is read from each cursor's
// bitmaps, at levels that make each of its pixels a square.
TEST_F(MagnifierDrawingTest, TheImageHoldsOnlyTheCursorsOwnColours) {
  const struct {
    const char* name;
    HCURSOR cursor;
    int32_t level;
  } cases[] = {
      {"the system arrow at level 20, cut to the canvas", m_arrow, 20},
      {"a cursor of soft-edged bands at level 8", m_soft, 8},
      {"a monochrome I-beam at level 6", m_iBeam, 6},
  };
  ShowMagnifier = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HoldPointerAndCursor(kOverHand, c.cursor);
    ShakeLevel = c.level;
    StartMagnifier();
    const Image own = OwnColoursEnlarged(c.cursor, 16 * c.level / 32);
    ASSERT_FALSE(own.empty()) << "the cursor's bitmaps could not be read";
    // Rounding the colour's division by its coverage may move it a step.
    ExpectHeldShown(kOverHand, own, c.name, 1);
    EXPECT_EQ(ForeignColours(own, ScreenAt(OverlayRect())), 0) << "pixels of colours the cursor does not have";
  }
}

// Handles the messages that other threads send to this one, and nothing
// else, until the condition holds: the worker's show and moves wait for
// those, while a repaint of the canvas stays pending.
bool HandleSentMessagesUntil(const std::function<bool()>& condition) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (condition()) return true;
    if (GetTickCount() - start >= kPumpTimeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
  }
}

// The show asks for a repaint of the whole window, which waits in the UI
// thread's queue while the worker draws its first image at once; here the
// paint comes only after the worker's first pass, and the image survives it.
TEST_F(MagnifierDrawingTest, TheFirstImageOfARunSurvivesTheShowsRepaint) {
  HoldPointerAndCursor(kOverHand, m_soft);
  ShakeLevel = 8;
  ShowMagnifier = 1;
  StartMagnifier();
  ASSERT_TRUE(HandleSentMessagesUntil([] { return g_cursorInfoCalls.load() >= 2; })) << "no first pass";
  ASSERT_TRUE(GetUpdateRect(画板1, nullptr, FALSE)) << "the show left the canvas no repaint to make";
  ASSERT_TRUE(PumpUntil([] { return !GetUpdateRect(画板1, nullptr, FALSE); }));
  // The screen takes a moment to show what the paint did.
  ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(10));
  ExpectHeldShown(kOverHand, Expected(m_soft, 128), "after the show's repaint");
}

// Whatever repaints the overlay, the image it showed comes back without being
// drawn again: the cursor and the level stay as they were, so nothing else
// would bring it back.
TEST_F(MagnifierDrawingTest, ARepaintOfTheOverlayPutsTheImageBack) {
  g_iconInfoCalls = 0;
  platform::Api().GetIconInfo = WatchedGetIconInfo;
  HoldPointerAndCursor(kOverHand, m_soft);
  ShakeLevel = 8;
  ShowMagnifier = 1;
  StartMagnifier();
  const Image want = Expected(m_soft, 128);
  ExpectHeldShown(kOverHand, want, "shown");
  const int redraws = g_iconInfoCalls.load();

  const struct {
    const char* name;
    void (*repaint)();
  } repaints[] = {
      {"the canvas invalidated and painted",
       [] {
         InvalidateRect(画板1, nullptr, FALSE);
         UpdateWindow(画板1);
       }},
      // As the system repaints after a display change or a desktop switch.
      {"the overlay and its canvas erased and painted",
       [] {
         RedrawWindow(OverlayWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
       }},
      {"the overlay hidden and shown again",
       [] {
         ShowWindow(OverlayWindow, SW_HIDE);
         ShowWindow(OverlayWindow, SW_SHOWNA);
       }},
  };
  for (const auto& r : repaints) {
    r.repaint();
    ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(3));
    ExpectHeldShown(kOverHand, want, r.name);
  }
  EXPECT_EQ(g_iconInfoCalls.load(), redraws) << "drawn again, although neither the cursor nor the level changed";
}

// A run ends with the kept image cleared: the next run, with the cursor
// hidden from its start, draws nothing and shows nothing, as the program
// that hid the cursor wants; the show's repaint finds no image of the run
// before.
TEST_F(MagnifierDrawingTest, ARunThatStartsWithTheCursorHiddenShowsNothing) {
  HoldPointerAndCursor(kOverHand, m_soft);
  ShakeLevel = 8;
  ShowMagnifier = 1;
  StartMagnifier();
  ExpectHeldShown(kOverHand, Expected(m_soft, 128), "the run before");
  StopWorker();

  overlay_test::g_cursorFlagsOverride = 0;
  ShowMagnifier = 1;
  StartMagnifier();
  ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(OverlayWindow) && !GetUpdateRect(画板1, nullptr, FALSE); }));
  ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(3));
  EXPECT_EQ(Difference(Image(kSide * kSide, kBeneath), ScreenAt(OverlayRect())), "");
}

TEST_F(MagnifierDrawingTest, HiddenOrSuppressedCursorNeitherDrawsNorMoves) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(5));
  const RECT before = OverlayRect();

  // Hidden (0), suppressed (2), and a value that is neither showing nor these.
  for (DWORD flags : {DWORD{0}, DWORD{2}, DWORD{3}}) {
    overlay_test::g_cursorFlagsOverride = flags;
    ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(2));
    ShakeLevel = 10;
    ASSERT_NO_FATAL_FAILURE(PointTo(kOverArrow));
    ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(10));
    const RECT now = OverlayRect();
    EXPECT_EQ(now.left, before.left) << flags;
    EXPECT_EQ(now.top, before.top) << flags;
    EXPECT_EQ(Difference(Expected(m_hand, 80), ScreenAt(now)), "") << flags;
    EXPECT_TRUE(IsWindowVisible(OverlayWindow));
    ASSERT_NO_FATAL_FAILURE(PointTo(kOverHand));
    ShakeLevel = 5;
  }

  overlay_test::g_cursorFlagsOverride = overlay_test::kRealCursorFlags;
  ShakeLevel = 10;
  ASSERT_NO_FATAL_FAILURE(PointTo(kOverArrow));
  ExpectShown(kOverArrow, Expected(m_arrow, 160), "showing again: follows and redraws");
}

// Under Wine the cursor of another process's window has no image here; the
// arrow of this process stands in. The drawn cursor is still the one the
// pointer has, so no further redraw follows while nothing changes.
TEST_F(MagnifierDrawingTest, ACursorWhoseImageCannotBeReadShowsTheArrowAndOneThatCanShowsItself) {
  g_iconInfoCalls = 0;
  g_unreadable = m_hand;
  platform::Api().GetIconInfo = WatchedGetIconInfo;

  ASSERT_NO_FATAL_FAILURE(ShowHandAt(10, m_arrow));
  const int calls = g_iconInfoCalls.load();
  const int changes = g_cursorChangesSeen.load();
  EXPECT_GE(calls, 1) << "the image was never asked for";
  ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(10));
  // Asked once per cursor the worker saw change (see PointerHeldAt), and
  // never for a pass that saw the same cursor at the same level.
  EXPECT_EQ(g_iconInfoCalls.load() - calls, g_cursorChangesSeen.load() - changes)
      << "asked again although neither cursor nor level changed";
  EXPECT_EQ(Difference(Expected(m_arrow, 160), ScreenAt(OverlayRect())), "");

  // The same cursor whose image reads draws itself at the next change, and
  // the copies of its bitmaps that GetIconInfo handed over are gone.
  g_unreadable = nullptr;
  g_handedMask = nullptr;
  ShakeLevel = 12;
  ExpectShown(kOverHand, Expected(m_hand, 192), "readable: its own image");
  ASSERT_NE(g_handedMask.load(), nullptr);
  EXPECT_EQ(GetObjectType(g_handedMask.load()), 0u) << "the mask bitmap was kept";
  if (g_handedColour.load()) {
    EXPECT_EQ(GetObjectType(g_handedColour.load()), 0u) << "the colour bitmap was kept";
  }
}

// Each run starts with nothing drawn: the run before cleared the image at
// its end, so the first pass of a run redraws even when the cursor and the
// level are those the run before drew last. Every redraw asks for the
// cursor's image once.
TEST_F(MagnifierDrawingTest, EveryRunRedrawsAtItsFirstPass) {
  platform::Api().GetIconInfo = WatchedGetIconInfo;
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(7));
  StopWorker();
  ASSERT_NO_FATAL_FAILURE(PointTo(kOverHand));

  const int calls = g_iconInfoCalls.load();
  const int changes = g_cursorChangesSeen.load();
  ShowMagnifier = 1;
  StartMagnifier();
  ASSERT_NO_FATAL_FAILURE(LetPassesGoBy(3));
  EXPECT_EQ(g_iconInfoCalls.load() - calls, 1 + g_cursorChangesSeen.load() - changes)
      << "the second run did not redraw the hand at level 7 at its first pass";
}

// No cursor at all means an invisible pointer: nothing stands in for it.
TEST_F(MagnifierDrawingTest, NoCursorDrawsNothing) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(5));
  platform::Api().GetCursorInfo = NoCursorGetCursorInfo;
  ShakeLevel = 6;
  ExpectShown(kOverHand, Image(kSide * kSide, kBeneath), "no cursor: a clear canvas");
}

// At level 8 the inverting cursor is drawn four times its size, each of its
// pixels a block of 4 x 4: the inverted key colour, RGB(0, 255, 0), shows
// where it inverts; where it is transparent, the key colour lets the window
// beneath through.
TEST_F(MagnifierDrawingTest, PartsOfACursorThatInvertShowAsTheInverseOfTheKeyColour) {
  ASSERT_NO_FATAL_FAILURE(ShowHandAt(5));
  ASSERT_NO_FATAL_FAILURE(PointTo(kOverInverting));
  ShakeLevel = 8;
  Image want(kSide * kSide, kBeneath);
  const COLORREF kBands[] = {RGB(0, 255, 0), RGB(0, 0, 0), RGB(255, 255, 255), kBeneath};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 64; ++x) want[y * kSide + x] = kBands[y / 32];
  }
  ExpectShown(kOverInverting, want, "the inverting cursor at level 8");
}

// Whatever extended style the window had, the colour key leaves exactly
// these three: layered for the key, transparent so that every mouse action
// goes to what lies beneath, and never activated.
TEST(ColourKeyTest, LeavesExactlyLayeredTransparentAndNoActivate) {
  struct Before {
    const char* name;
    DWORD exStyle;
  };
  const Before kBefore[] = {
      // How start-up makes the overlay.
      {"topmost tool window", WS_EX_TOOLWINDOW | WS_EX_TOPMOST},
      {"none", 0},
      {"a taskbar button and a frame", WS_EX_APPWINDOW | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE},
      {"layered already, accepting files", WS_EX_LAYERED | WS_EX_ACCEPTFILES},
  };
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QfTestColourKeyed";
  RegisterClassExA(&wc);
  for (const Before& before : kBefore) {
    SCOPED_TRACE(before.name);
    HWND window = CreateWindowExA(before.exStyle, wc.lpszClassName, "", WS_POPUP, 100, 100, 256, 256, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ApplyColourKey(window, kOverlayKeyColour);
    // The z-order bit stays with the window's place in the z-order.
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE) & ~WS_EX_TOPMOST;
    EXPECT_EQ(exStyle, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE) << std::hex << exStyle;
    // (The constant alpha is not asked for: with LWA_COLORKEY alone Wine does
    // not give it back.)
    COLORREF key = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(window, &key, nullptr, &flags));
    EXPECT_EQ(key, 0x00FF00FFu);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    DestroyWindow(window);
  }
}

}  // namespace
