// The screen the tests run on, and what the program takes from it. The
// bench's screen is 1920 x 1080 unless QF_SCREEN says otherwise, and the
// program's defaults, slider ranges and centred windows follow the screen
// it finds, so every place and expected default of a test follows from the
// screen's size (GetSystemMetrics) too. The program's rules are written out
// here rather than taken from its code, so that a program that computes
// them otherwise fails; native tests pin the arithmetic on known sizes.
#pragma once

#include <windows.h>

#include <string>

#include "tests/common/ini_text.h"

namespace test_support {

inline int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
inline int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
inline POINT ScreenCentre() { return {ScreenWidth() / 2, ScreenHeight() / 2}; }

// The defaults of a first start and of "恢复默认": an eighth of the screen's
// width across, a tenth of its height down.
inline int DefaultXTrigger() { return ScreenWidth() / 8; }
inline int DefaultYTrigger() { return ScreenHeight() / 10; }
// The settings window's sliders reach a quarter of each.
inline int XSliderMaximum() { return ScreenWidth() / 4; }
inline int YSliderMaximum() { return ScreenHeight() / 4; }

// An INI with this screen's default distances, in the program's layout.
inline std::string DefaultIniText(int autoStart) { return IniText(autoStart, DefaultXTrigger(), DefaultYTrigger()); }

// Where the pointer opens nothing: over the bare desktop just above the
// middle, where the program's windows open (the settings window reaches
// 131 pixels up from it).
inline POINT ParkingPlace() { return {ScreenWidth() / 2, ScreenHeight() / 2 - 140}; }

// The place at these thousandths of the screen's width and height.
inline POINT ScreenShare(int xPerMille, int yPerMille) {
  return {ScreenWidth() * xPerMille / 1000, ScreenHeight() * yPerMille / 1000};
}

}  // namespace test_support
