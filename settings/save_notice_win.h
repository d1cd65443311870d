// Telling the user what an action could not save: one message box at the
// end of the action, in one place for every caller.
#pragma once

#include "settings/save_failures.h"

// Shows the message box when something failed, nothing otherwise. While
// start-up holds them, the failures wait for FinishStartupSaves instead.
void TellSaveFailures(const SaveFailures& failures);

// Start-up, from just before LoadSettings: the Run value is left alone and
// what fails waits, so that a copy that ends as a second copy changes
// nothing of the first's and shows only the guard's box.
void HoldStartupSaves();
// Start-up, once the single-instance guard has let the program go on: the
// held sync with the settings as they stand, then one box for everything
// the start could not save.
void FinishStartupSaves();
