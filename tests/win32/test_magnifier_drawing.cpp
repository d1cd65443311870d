// What the magnifier puts on the screen: the cursor under the real pointer,
// enlarged at the overlay's top-left, the key colour transparent around it,
// redrawn when the cursor or the level changes and only then.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "magnifier/magnifier.h"
#include "magnifier/shake_state.h"
#include "magnifier/shake_timer.h"
#include "tests/win32/overlay_fixture.h"

namespace {

using overlay_test::g_cursorInfoCalls;
using overlay_test::PumpUntil;

constexpr COLORREF kBeneath = RGB(30, 110, 190);
constexpr COLORREF kMarker = RGB(0, 200, 0);
constexpr int kSide = 256;

// The pointer over each of the two windows beneath; the overlay then lies
// wholly over the same window.
constexpr POINT kOverHand = {300, 300};
constexpr POINT kOverArrow = {900, 300};

// 256 x 256 pixels, as COLORREFs, row by row from the top.
using Image = std::vector<COLORREF>;

class Dib {
 public:
  Dib() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~Dib() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HDC dc() const { return m_dc; }
  Image Pixels() const {
    GdiFlush();
    Image out(kSide * kSide);
    for (size_t i = 0; i < out.size(); ++i) {
      const uint32_t v = m_bits[i];
      out[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    return out;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
};

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// What the overlay should show: the cursor drawn at `side` on the key colour,
// with the key colour letting the window beneath through.
Image Expected(HCURSOR cursor, int side, const RECT* marker = nullptr) {
  Dib dib;
  const RECT all{0, 0, kSide, kSide};
  Fill(dib.dc(), all, kOverlayKeyColour);
  if (side > 0) DrawIconEx(dib.dc(), 0, 0, cursor, side, side, 0, nullptr, DI_NORMAL);
  if (marker) Fill(dib.dc(), *marker, kMarker);
  Image image = dib.Pixels();
  for (COLORREF& c : image) {
    if (c == kOverlayKeyColour) c = kBeneath;
  }
  return image;
}

Image ScreenAt(const RECT& r) {
  Dib dib;
  HDC screen = GetDC(nullptr);
  BitBlt(dib.dc(), 0, 0, kSide, kSide, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  return dib.Pixels();
}

// Empty when the two agree; otherwise how and where they first differ.
std::string Difference(const Image& want, const Image& got) {
  int count = 0;
  std::ostringstream first;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) continue;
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
    m_handWindow = MakeBeneath("QfTestHandBeneath", m_hand, 100);
    m_arrowWindow = MakeBeneath("QfTestArrowBeneath", m_arrow, 700);
    ASSERT_NE(m_handWindow, nullptr);
    ASSERT_NE(m_arrowWindow, nullptr);
    // The real pointer, which also gives the real cursor of the window under it.
    platform::Api().GetCursorPos = platform::RealApi().GetCursorPos;
  }
  void TearDown() override {
    OverlayTest::TearDown();
    DestroyWindow(m_handWindow);
    DestroyWindow(m_arrowWindow);
    overlay_test::PumpPending();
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

  // Moves the real pointer there and waits until the window beneath has set
  // its cursor (a position the pointer already holds moves nothing, so it
  // first steps aside).
  void PointTo(POINT p) {
    SetCursorPos(p.x - 3, p.y - 3);
    SetCursorPos(p.x, p.y);
    const HCURSOR want = p.x == kOverHand.x ? m_hand : m_arrow;
    ASSERT_TRUE(PumpUntil([&] {
      CURSORINFO info{};
      info.cbSize = sizeof(info);
      return platform::RealApi().GetCursorInfo(&info) && info.hCursor == want;
    })) << "the window beneath never set its cursor";
  }

  // Starts the worker as a tick would, then sets the level once the window
  // has settled at the pointer. The canvas has no back buffer: the repaint
  // that follows the show may come after the first pass has drawn and erase
  // it, so the image to look at is the one of a later change of level.
  void Show(int32_t level) {
    ShakeLevel = level == 1 ? 2 : 1;
    ShowMagnifier = 1;
    StartMagnifier();
    POINT p{};
    GetCursorPos(&p);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(OverlayWindow) && OverlayAtPointer(p); }));
    ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(画板1, nullptr, FALSE); }));
    LetPassesGoBy(2);
    ShakeLevel = level;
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
      if (!OverlayAtPointer(p)) return false;
      last = Difference(want, ScreenAt(OverlayRect()));
      return last.empty();
    });
    EXPECT_TRUE(shown) << what << ": " << last;
  }

  // The pointer over the hand window and the magnifier showing at this level.
  void ShowHandAt(int32_t level) {
    PointTo(kOverHand);
    Show(level);
    ExpectShown(kOverHand, Expected(m_hand, 16 * level), "the hand, first shown");
  }

  // Lets the worker make a few more passes.
  void LetPassesGoBy(int passes) {
    const int target = g_cursorInfoCalls.load() + passes;
    ASSERT_TRUE(PumpUntil([&] { return g_cursorInfoCalls.load() >= target; }));
  }

  HCURSOR m_hand = nullptr;
  HCURSOR m_arrow = nullptr;
  HWND m_handWindow = nullptr;
  HWND m_arrowWindow = nullptr;
};

TEST_F(MagnifierDrawingTest, ShowsTheCursorUnderThePointerEnlargedAndRedrawsOnEveryChange) {
  ShowHandAt(5);

  ShakeLevel = 12;
  ExpectShown(kOverHand, Expected(m_hand, 192), "hand at level 12");

  // 16 fills the canvas exactly; beyond it only the top-left 256 x 256 shows.
  ShakeLevel = 16;
  ExpectShown(kOverHand, Expected(m_hand, 256), "hand at level 16");
  ShakeLevel = 20;
  ExpectShown(kOverHand, Expected(m_hand, 320), "hand at level 20");

  PointTo(kOverArrow);
  ExpectShown(kOverArrow, Expected(m_arrow, 320), "arrow at level 20");

  ShakeLevel = 7;
  ExpectShown(kOverArrow, Expected(m_arrow, 112), "arrow at level 7");
}

TEST_F(MagnifierDrawingTest, UnchangedCursorAndLevelLeaveTheCanvasAlone) {
  ShowHandAt(5);

  // Something on the canvas beside the image: only a redraw would clear it.
  const RECT marker{200, 200, 240, 240};
  {
    HDC dc = GetDC(画板1);
    Fill(dc, marker, kMarker);
    ReleaseDC(画板1, dc);
  }
  LetPassesGoBy(10);
  EXPECT_EQ(Difference(Expected(m_hand, 80, &marker), ScreenAt(OverlayRect())), "");

  ShakeLevel = 6;
  ExpectShown(kOverHand, Expected(m_hand, 96), "a new level clears and redraws");
}

TEST_F(MagnifierDrawingTest, RepaintOfTheCanvasLeavesItTransparentUntilTheNextRedraw) {
  ShowHandAt(8);

  InvalidateRect(画板1, nullptr, FALSE);
  UpdateWindow(画板1);
  LetPassesGoBy(5);
  EXPECT_EQ(Difference(Image(kSide * kSide, kBeneath), ScreenAt(OverlayRect())), "");

  ShakeLevel = 9;
  ExpectShown(kOverHand, Expected(m_hand, 144), "redrawn at the next change");
}

TEST_F(MagnifierDrawingTest, HiddenOrSuppressedCursorNeitherDrawsNorMoves) {
  ShowHandAt(5);
  const RECT before = OverlayRect();

  for (DWORD flags : {DWORD{2}, DWORD{0xFFFF0000}}) {
    overlay_test::g_cursorFlagsOverride = flags;
    LetPassesGoBy(2);
    ShakeLevel = 10;
    PointTo(kOverArrow);
    LetPassesGoBy(10);
    const RECT now = OverlayRect();
    EXPECT_EQ(now.left, before.left) << flags;
    EXPECT_EQ(now.top, before.top) << flags;
    EXPECT_EQ(Difference(Expected(m_hand, 80), ScreenAt(now)), "") << flags;
    EXPECT_TRUE(IsWindowVisible(OverlayWindow));
    PointTo(kOverHand);
    ShakeLevel = 5;
  }

  overlay_test::g_cursorFlagsOverride = 0;
  ShakeLevel = 10;
  PointTo(kOverArrow);
  ExpectShown(kOverArrow, Expected(m_arrow, 160), "showing again: follows and redraws");
}

TEST_F(MagnifierDrawingTest, ColourKeyLeavesExactlyTheLayeredStyle) {
  // The fixture's overlay was a topmost tool window before ApplyColourKey.
  const LONG exStyle = GetWindowLongA(OverlayWindow, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & ~WS_EX_TOPMOST, WS_EX_LAYERED);
  // (The constant alpha is not asked for: with LWA_COLORKEY alone Wine does
  // not give it back.)
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(OverlayWindow, &key, nullptr, &flags));
  EXPECT_EQ(key, 0x00FF00FFu);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
}

}  // namespace
