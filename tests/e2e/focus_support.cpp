// The stand-in for the user's editor and the keyboard that types into it.
#include "tests/e2e/focus_support.h"

#include <cctype>

#include "tests/e2e/driver.h"
#include "tests/e2e/settings_window_support.h"
#include "tests/e2e/tray_support.h"

namespace e2e {
namespace {

constexpr const char* kTypingWindowClass = "QfDriverTypingWindow";
// Clear of the settings window (centred) and of the tray menu (bottom right)
// at the top left, where the window opens unless told otherwise.
constexpr int kWidth = 420;
constexpr int kHeight = 160;

LRESULT CALLBACK TypingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      // What an editor does: the focus given to its frame goes to the text.
      if (HWND edit = GetWindow(window, GW_CHILD)) SetFocus(edit);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

WindowThread::WindowThread(const std::function<HWND()>& make) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([this, ready, make] {
    m_window = make();
    const bool made = m_window != nullptr;
    SetEvent(ready);
    if (!made) return;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  });
  WaitForSingleObject(ready, kDefaultTimeoutMs);
  CloseHandle(ready);
}

WindowThread::~WindowThread() {
  if (m_window) PostMessageA(m_window, WM_CLOSE, 0, 0);
  if (m_thread.joinable()) m_thread.join();
}

TypingWindow::TypingWindow(POINT place) : m_place(place), m_thread([this] { return Make(); }) {}

TypingWindow::~TypingWindow() = default;

HWND TypingWindow::Make() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = TypingWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kTypingWindowClass;
  RegisterClassA(&windowClass);  // fails harmlessly when a window of an earlier test registered it
  HWND window = CreateWindowExA(0, kTypingWindowClass, "Quillfinch test editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                m_place.x, m_place.y, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  m_edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, client.right,
                           client.bottom, window, nullptr, instance, nullptr);
  return window;
}

bool TypingWindow::HasFocus() const {
  HWND window = Window();
  if (!window || GetForegroundWindow() != window) return false;
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == m_edit;
}

bool TypingWindow::TakeFocus() {
  if (!m_edit) return false;
  RECT r{};
  GetWindowRect(m_edit, &r);
  const POINT c = CentreOf(r);
  // A click is input the system lets change the foreground, on Windows too.
  const bool focused = WaitFor(
      [&] {
        if (HasFocus()) return true;
        ClickAt(c.x, c.y, Button::Left);
        return WaitFor([&] { return HasFocus(); }, 2000);
      },
      kDefaultTimeoutMs, 100);
  // The window's thread has handled its activation before the test goes on.
  DWORD_PTR ignored = 0;
  return focused && SendMessageTimeoutA(Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
}

std::string TypingWindow::Text() const {
  char text[256] = {};
  SendMessageTimeoutA(m_edit, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  return text;
}

void TypeKeys(const std::string& text) {
  // For a to z and 0 to 9 the virtual key is the upper-case character.
  for (char c : text) PressKey(static_cast<WORD>(std::toupper(static_cast<unsigned char>(c))));
}

}  // namespace e2e
