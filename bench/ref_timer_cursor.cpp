// The idle reference with the platform calls a shake tick cannot avoid: the
// floor's timer and loop, plus the two pointer reads of every tick.
#include "bench/ref_window.h"

namespace {

// Kept where the compiler cannot drop the reads.
volatile LONG g_sink = 0;

void ReadPointerTwice() {
  POINT p{};
  GetCursorPos(&p);
  g_sink = p.x;
  GetCursorPos(&p);
  g_sink = p.y;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  bench::ReferenceHooks hooks;
  hooks.onTick = ReadPointerTwice;
  return bench::RunReferenceWindow(instance, hooks);
}
