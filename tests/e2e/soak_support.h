// Helpers of the long-run and fault tests: counts from the environment, the
// shell's view of the tray icon, a shaking hand, the settings window driven
// from outside, and the figures a process gives of itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/tray_support.h"

namespace soak {

constexpr const char* kOverlayClass = "QuillfinchOverlay";
constexpr const char* kSettingsClass = "QuillfinchSettings";

// A count the long command raises through the environment (Wine passes the
// Linux environment through); the short CI form uses the fallback.
int CountFromEnvironment(const char* name, int fallback);

// Makes the shell forget the icon, as a taskbar that went away does.
void ForgetTrayIcon(HWND owner, UINT id = e2e::kTrayIconId);
// What a re-created taskbar sends to every top-level window.
void BroadcastTaskbarCreated();

// Whether the window's thread still answers within the time.
bool Answers(HWND window, DWORD timeoutMs = 10000);

// Starts a copy with the INI given and waits until start-up has finished
// (the tray icon is there); returns its overlay window or null.
HWND StartAndWaitUntilRunning(e2e::ProgramUnderTest& program, const std::string& ini);
// Asks the overlay to close and checks the copy ends with exit code 0 and
// takes its icon with it.
void CloseAndExpectCleanEnd(e2e::ProgramUnderTest& program, HWND overlay);

// A hand shaking the pointer: strokes wider than the trigger distances
// (reach is half the stroke), so that every 50 ms sample lands far from the
// last one.
class Shaker {
 public:
  Shaker(int centreX, int centreY, int reach) : m_x(centreX), m_y(centreY), m_reach(reach) {}
  // One stroke: moves the pointer to the next corner of the path.
  void Stroke();
  // Holds the pointer still at the centre.
  void Rest() const { e2e::MovePointer(m_x, m_y); }
  // Shakes until the window is visible; false after the time-out.
  bool ShakeUntilVisible(HWND window, DWORD timeoutMs = e2e::kDefaultTimeoutMs);
  // Shakes on for this long, so the level climbs beyond the first show.
  void ShakeFor(DWORD milliseconds);
  // Rests until the window is hidden; false after the time-out.
  bool RestUntilHidden(HWND window, DWORD timeoutMs = e2e::kDefaultTimeoutMs) const;

 private:
  int m_x;
  int m_y;
  int m_reach;
};

// The figures a process gives of itself. A zero means the platform gave no
// answer (Wine's GetGuiResources and GetProcessHandleCount are stubs).
struct ProcessFigures {
  std::size_t workingSetBytes = 0;
  std::size_t pagefileBytes = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  DWORD handles = 0;
  DWORD threads = 0;
  std::size_t topLevelWindows = 0;
};
ProcessFigures FiguresOf(DWORD pid);
std::string Describe(const ProcessFigures& figures);
// Checks that nothing grew between the figures after the first cycles and
// the figures at the end: counts that the platform answers must not grow at
// all (beyond a small slack), memory not beyond noise.
void ExpectNothingGrew(const ProcessFigures& warm, const ProcessFigures& end);
// One line of figures for the long command to collect ("soak: ...").
void PrintFigures(const std::string& what, const std::string& line);
// The copy's progress, for the long command's sampler of resident memory.
void WriteProgress(const e2e::ProgramUnderTest& program, const std::string& kind, int done, int total);

// The settings window of the copy, opened as the tray menu's "设置" does;
// null when it did not show.
HWND OpenSettingsWindow(const e2e::ProgramUnderTest& program, HWND overlay);
HWND VisibleSettingsWindow(const e2e::ProgramUnderTest& program);
// A child of the window by class and text (text null: any).
HWND ChildOf(HWND parent, const char* className, const char* text = nullptr);
// The visible sliders of the settings window, top to bottom (X, then Y).
std::vector<HWND> VisibleSliders(HWND settings);
// Moves a slider as the keyboard does (Page Down / Page Up), so the window
// hears every step; returns the thumb position afterwards.
int PageSlider(HWND slider, int pages);
// Presses "确定" and waits until the window is gone.
bool PressOk(HWND settings);
// Closes the window as its close button does and waits until it is gone.
bool CloseByCloseButton(HWND settings);

// Non-blank lines of a text (Wine's profile writer drops blank lines).
std::vector<std::string> NonBlankLines(const std::string& text);

}  // namespace soak
