// The enlarged image is a picture, not a window to click: with a window of
// the driver's in front and the overlay shown by a shake, one batch of input
// moves the pointer into the drawn image and clicks there. The click reaches
// the driver's window at that point, and the driver's window keeps the
// foreground and the keyboard. Also while the cursor is hidden, when the
// overlay stands still wherever it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/focus_support.h"
#include "tests/e2e/shake_support.h"
#include "tests/e2e/soak_support.h"
#include "tests/e2e/tray_support.h"

namespace {

constexpr COLORREF kBackground = RGB(30, 110, 190);
constexpr const char* kClickWindowClass = "QfDriverClickWindow";
constexpr UINT kHideCursor = WM_APP + 1;
constexpr UINT kShowCursor = WM_APP + 2;
// Where the click goes, from the pointer that the overlay follows: the
// overlay's top-left is the pointer + (1, 1), so this is the image's pixel
// (19, 59), inside the arrow at every level from 10 up.
constexpr POINT kIntoTheImage = {20, 60};

// Wider than the strokes and the overlay they take along.
constexpr RECT kWindowPlace = {100, 100, 1500, 1000};

// Six places over the window, each further than 100 pixels from every other
// on x or on y.
const std::vector<POINT> kStrokes = {{600, 300}, {900, 500}, {600, 700}, {900, 300}, {600, 500}, {900, 700}};

// A window of the driver's standing in for whatever the user works in: it
// notes every left button-down and where it fell, and hides or shows the
// cursor on request (the foreground thread's cursor is the one the system
// reports). On a thread of its own, so it answers whatever the test thread
// is doing.
class ClickWindow {
 public:
  HWND Window() const { return m_thread.Window(); }
  int ButtonDowns() const { return m_downs.load(); }
  POINT LastDown() const { return POINT{m_downX.load(), m_downY.load()}; }
  void ForgetClicks() { m_downs = 0; }

  // Whether this window is in front with the keyboard focus.
  bool HasFocus() const {
    HWND window = Window();
    if (GetForegroundWindow() != window) return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
  }

  // Clicks into the window, as a user does, until it is in front.
  bool TakeFocus() {
    const POINT inside{kWindowPlace.left + 40, kWindowPlace.top + 40};
    return e2e::WaitFor(
        [&] {
          if (HasFocus()) return true;
          e2e::ClickAt(inside.x, inside.y, e2e::Button::Left);
          return e2e::WaitFor([&] { return HasFocus(); }, 2000);
        },
        e2e::kDefaultTimeoutMs, 100);
  }

  // ShowCursor counts per thread: the window's own thread must call it.
  void SetCursorShown(bool shown) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(Window(), shown ? kShowCursor : kHideCursor, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ClickWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
      case WM_LBUTTONDOWN:
        if (self) {
          self->m_downX = static_cast<short>(LOWORD(lParam));
          self->m_downY = static_cast<short>(HIWORD(lParam));
          ++self->m_downs;
        }
        return 0;
      case kHideCursor:
        while (ShowCursor(FALSE) >= 0) {
        }
        return 0;
      case kShowCursor:
        while (ShowCursor(TRUE) < 0) {
        }
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
  }

  HWND Make() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(kBackground);  // lives as long as the class
    windowClass.lpszClassName = kClickWindowClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kClickWindowClass, "Quillfinch test window", WS_POPUP | WS_VISIBLE,
                                  kWindowPlace.left, kWindowPlace.top, kWindowPlace.right - kWindowPlace.left,
                                  kWindowPlace.bottom - kWindowPlace.top, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
  }

  std::atomic<int> m_downs{0};
  std::atomic<LONG> m_downX{0};
  std::atomic<LONG> m_downY{0};
  e2e::WindowThread m_thread{[this] { return Make(); }};  // last: it makes the window at once
};

// One SendInput call: the pointer to p, the left button down and up there.
// Nothing else runs between the events, so the click lands at p wherever the
// overlay moves next.
void MoveAndClick(POINT p) {
  INPUT input[3] = {};
  const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    input[i].type = INPUT_MOUSE;
    input[i].mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input[i].mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  }
  SendInput(3, input, sizeof(INPUT));
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool ImageAt(POINT p) { return e2e::ScreenPixel(p.x, p.y) != kBackground; }

constexpr int kSide = 256;
constexpr COLORREF kKey = RGB(255, 0, 255);

// A pixel of the overlay that the enlarged arrow covers from level 16 on
// (where it fills the canvas) and at no level up to 12: the lowest of its
// left edge at level 16, which grows down from the tip as the level does.
// While the screen shows the image there, the shake level stands far above
// the sensitivity, so that a tick or two that miss the hand on a busy
// machine do not end the run that drew it.
POINT PixelOfAFullSizeImage() {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const std::vector<COLORREF> full = e2e::EnlargedCursor(arrow, kSide);
  const std::vector<COLORREF> smaller = e2e::EnlargedCursor(arrow, 16 * 12);
  constexpr int kColumn = 2;
  for (int y = kSide - 1; y >= 0; --y) {
    const std::size_t at = static_cast<std::size_t>(y) * kSide + kColumn;
    if (full[at] != kKey) return smaller[at] == kKey ? POINT{kColumn, y} : POINT{-1, -1};
  }
  return POINT{-1, -1};
}

struct ClickCase {
  const char* name;
  bool cursorHidden;  // the overlay then stands still
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

const ClickCase kCases[] = {
    {"CursorShowing", false},
    {"CursorHidden", true},
};

class OverlayClickThroughTest : public ::testing::TestWithParam<ClickCase> {
 protected:
  void SetUp() override {
    e2e::DeleteRunValue();
    m_overlay = soak::StartAndWaitUntilRunning(m_program, e2e::IniText(0, 100, 100));
    ASSERT_NE(m_overlay, nullptr);
    ASSERT_NE(m_window.Window(), nullptr);
    ASSERT_TRUE(m_window.TakeFocus()) << "the driver's window did not come to the front";
  }
  void TearDown() override {
    m_window.SetCursorShown(true);
    e2e::ParkPointer();
  }

  // Shakes until the overlay sits at the pointer with the image drawn where
  // the click will go; the pointer then rests there.
  bool ShowTheImage(e2e::Shaker& shake) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const bool shown = shake.ShakeUntil([&] {
        const POINT p = e2e::PointerPosition();
        return IsWindowVisible(m_overlay) && e2e::OverlayAt(m_overlay, p) &&
               ImageAt({p.x + kIntoTheImage.x, p.y + kIntoTheImage.y});
      });
      if (!shown) continue;
      // The hand stopped; the overlay catches up with its last stroke.
      if (e2e::WaitFor([&] {
            const POINT p = e2e::PointerPosition();
            return e2e::OverlayAt(m_overlay, p) && ImageAt({p.x + kIntoTheImage.x, p.y + kIntoTheImage.y});
          })) {
        return true;
      }
    }
    return false;
  }

  // While the hand goes on, the overlay no longer follows: it has stayed
  // where it is over ten strokes in a row.
  bool StandsStill(e2e::Shaker& shake) {
    RECT still{};
    GetWindowRect(m_overlay, &still);
    int strokesThen = shake.Strokes();
    return e2e::WaitFor([&] {
      RECT now{};
      GetWindowRect(m_overlay, &now);
      if (!EqualRect(&now, &still)) {
        still = now;
        strokesThen = shake.Strokes();
        return false;
      }
      return shake.Strokes() - strokesThen >= 10;
    });
  }

  std::string WindowAt(POINT p) const {
    HWND found = WindowFromPoint(p);
    return e2e::ClassNameOf(found) + " of process " + std::to_string(ProcessOf(found)) + " (the program is " +
           std::to_string(m_program.Pid()) + ")";
  }

  e2e::ProgramUnderTest m_program{e2e::TestFolderName()};
  ClickWindow m_window;
  HWND m_overlay = nullptr;
};

TEST_P(OverlayClickThroughTest, AClickOnTheImageReachesTheWindowBeneathWhichKeepsTheKeyboard) {
  const ClickCase& c = GetParam();
  e2e::Shaker shake(kStrokes);
  POINT target{};
  if (c.cursorHidden) {
    // Hidden while the hand goes on, from the moment the image shows, and
    // the hand goes on until after the click: the level stays at its
    // ceiling, far above the sensitivity, so the run that drew the image
    // goes on, with the image as it was drawn last and the overlay where it
    // was. (A run that started while the cursor is hidden would show
    // nothing.)
    const POINT deep = PixelOfAFullSizeImage();
    ASSERT_GE(deep.x, 0) << "no pixel of the arrow tells its full size from level 12's";
    shake.Start();
    for (int attempt = 1;; ++attempt) {
      ASSERT_TRUE(e2e::WaitFor([&] {
        const POINT p = e2e::PointerPosition();
        return IsWindowVisible(m_overlay) && e2e::OverlayAt(m_overlay, p) &&
               ImageAt({p.x + kIntoTheImage.x, p.y + kIntoTheImage.y}) && ImageAt({p.x + 1 + deep.x, p.y + 1 + deep.y});
      })) << "the shake did not show the image at its full size at the pointer";
      const e2e::VisibilityWatch runs(m_overlay);
      m_window.SetCursorShown(false);
      ASSERT_TRUE(StandsStill(shake)) << "the overlay went on following the hidden cursor";
      RECT o{};
      GetWindowRect(m_overlay, &o);
      target = {o.left + kIntoTheImage.x - 1, o.top + kIntoTheImage.y - 1};
      if (ImageAt(target)) break;
      // The image goes only with the run that drew it: a run that starts
      // while the cursor is hidden shows nothing. A run ends when the hand
      // pauses long enough for the level to fall below the sensitivity, as
      // a real hand's would; then the cursor shows again and a new run
      // draws the image anew.
      ASSERT_GT(runs.Hides(), 0) << "no image under the place of the click, and the run that drew it goes on";
      ASSERT_LT(attempt, 3) << "the run ended in each of " << attempt << " tries; the hand's longest pause was "
                            << shake.LongestPauseMs() << " ms";
      m_window.SetCursorShown(true);
    }
  } else {
    ASSERT_TRUE(ShowTheImage(shake)) << "the shake did not show the image at the pointer";
    const POINT p = e2e::PointerPosition();
    target = {p.x + kIntoTheImage.x, p.y + kIntoTheImage.y};
  }
  ASSERT_TRUE(IsWindowVisible(m_overlay));
  const std::string before = WindowAt(target);
  EXPECT_NE(ProcessOf(WindowFromPoint(target)), m_program.Pid()) << "before the click, at the image: " << before;

  m_window.ForgetClicks();
  MoveAndClick(target);
  ASSERT_TRUE(e2e::WaitFor([&] { return m_window.ButtonDowns() > 0; }))
      << "the click never reached the driver's window; at the image before it: " << before
      << "; the foreground window now: " << e2e::ClassNameOf(GetForegroundWindow()) << " of process "
      << ProcessOf(GetForegroundWindow());
  EXPECT_EQ(m_window.ButtonDowns(), 1);
  POINT client = target;
  ScreenToClient(m_window.Window(), &client);
  EXPECT_EQ(m_window.LastDown().x, client.x);
  EXPECT_EQ(m_window.LastDown().y, client.y);
  if (c.cursorHidden) {
    // Still standing where it was, over the place of the click.
    EXPECT_NE(ProcessOf(WindowFromPoint(target)), m_program.Pid()) << "after the click: " << WindowAt(target);
    shake.Stop();
  }
  EXPECT_TRUE(m_window.HasFocus()) << "the foreground window is " << e2e::ClassNameOf(GetForegroundWindow())
                                   << " of process " << ProcessOf(GetForegroundWindow());
  EXPECT_TRUE(m_program.Running());

  m_window.SetCursorShown(true);
  soak::CloseAndExpectCleanEnd(m_program, m_overlay);
}

INSTANTIATE_TEST_SUITE_P(, OverlayClickThroughTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

}  // namespace
