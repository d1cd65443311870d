// The message box of a save that failed, and start-up's hold on it.
#include "settings/save_notice_win.h"

#include <windows.h>

#include "settings/autostart_win.h"
#include "settings/settings.h"

namespace {

bool g_holding = false;
SaveFailures g_held;

}  // namespace

void TellSaveFailures(const SaveFailures& failures) {
  if (g_holding) {
    g_held.Add(failures);
    return;
  }
  if (!failures.Any()) return;
  // Like every box of the program: no owner, one OK button, no icon.
  MessageBoxA(nullptr, SaveFailureMessage(failures).c_str(), kSaveFailureCaption, MB_OK | MB_TASKMODAL);
}

void HoldStartupSaves() {
  g_holding = true;
  g_held = SaveFailures();
  HoldAutoStartSync();
}

void FinishStartupSaves() {
  ReleaseAutoStartSync();
  SaveFailures failures = g_held;
  g_holding = false;
  g_held = SaveFailures();
  const AutoStartSync sync = SyncAutoStart(Settings->AutoStart == 1);
  // Held here means the first-run window's 确定 chose; that choice is told.
  // Without it the sync is the retry of every start, and stays silent: a
  // user without administrator rights would hear of it at every logon.
  if (failures.autoStart == AutoStartSync::Held) failures.autoStart = sync;
  TellSaveFailures(failures);
}
