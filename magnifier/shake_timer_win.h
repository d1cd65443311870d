// The 50 ms shake detector tick on the UI thread.
#pragma once

// Handler of each tick of 时钟1: one pointer sample, one step of the level.
void OnShakeTimer();
// Starts the magnifier worker unless one runs.
void StartMagnifier();
