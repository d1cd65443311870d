// The 50 ms shake detector tick on the UI thread, and the start of the
// magnifier worker. Owns the shake state.
#include "magnifier/shake_timer_win.h"

#include <windows.h>

#include "magnifier/magnifier.h"
#include "magnifier/shake_detector.h"
#include "magnifier/shake_state.h"
#include "platform/win_api.h"
#include "settings/settings.h"

namespace {

// UI thread only; the worker never sees them.
int32_t AnchorX = 0;
int32_t AnchorY = 0;
int32_t LastX = 0;
int32_t LastY = 0;

// One coordinate of the pointer; a read that fails (another desktop is
// active, say) keeps the previous sample's coordinate.
int32_t ReadPointer(LONG POINT::*coordinate, int32_t previous) {
  POINT p{};
  return platform::Api().GetCursorPos(&p) ? static_cast<int32_t>(p.*coordinate) : previous;
}

}  // namespace

void OnShakeTimer() {
  // x and y from two calls, one after the other, as the program has always
  // read them and its benchmark measures them (docs/kept-on-purpose.md).
  const int32_t x = ReadPointer(&POINT::x, LastX);
  const int32_t y = ReadPointer(&POINT::y, LastY);

  const ShakeState state{ShakeLevel.load(), AnchorX, AnchorY, LastX, LastY};
  const ShakeStepResult step =
      ShakeStep(state, x, y, Settings->XTriggerDistance, Settings->YTriggerDistance, Settings->Sensitivity);
  ShakeLevel.store(step.State.ShakeLevel);
  AnchorX = step.State.AnchorX;
  AnchorY = step.State.AnchorY;
  LastX = step.State.LastX;
  LastY = step.State.LastY;

  if (!step.ShowMagnifier) {
    ShowMagnifier.store(0);
    return;
  }
  // Raised before the start, so a new worker never finds it still 0.
  ShowMagnifier.store(1);
  StartMagnifier();
}

void StartMagnifier() {
  if (MagnifierRunning.exchange(1) != 0) return;  // one worker at a time
  HANDLE thread = platform::Api().CreateThread(nullptr, 0, MagnifierLoop, nullptr, 0, nullptr);
  if (!thread) {
    // No worker will ever clear it: clear it here, so a later tick tries again.
    MagnifierRunning.store(0);
    return;
  }
  // Nobody waits for the worker or asks for its exit code.
  CloseHandle(thread);
}
