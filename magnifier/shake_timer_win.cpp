// Placeholder until the shake detector is built.
#include "magnifier/shake_timer.h"

void OnShakeTimer() {}
void StartMagnifier() {}
