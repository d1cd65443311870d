// The floor of the idle figure: a 50 ms window timer and a message loop,
// nothing done at a tick.
#include "bench/ref_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return bench::RunReferenceWindow(instance, bench::ReferenceHooks{});
}
