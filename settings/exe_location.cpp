// The choice of the executable's path.
#include "settings/exe_location.h"

bool UsableSpelling(const PathSpelling& spelling) {
  // The count leaves out the terminator, so 259 passes and 260 fails.
  return spelling.complete && !spelling.text.empty() && spelling.characters < kMaxPathCharacters;
}

ExeLocation ChooseExeLocation(const std::string& ansiPath, const PathSpelling& modulePath,
                              const std::vector<PathSpelling>& shortForms) {
  // Comes first: a usable modulePath would otherwise vouch for an empty path.
  if (ansiPath.empty()) return {ansiPath, false};
  if (UsableSpelling(modulePath)) return {ansiPath, true};
  // The first usable form wins, so the caller's order sets the preference.
  for (const PathSpelling& form : shortForms) {
    if (UsableSpelling(form)) return {form.text, true};
  }
  return {ansiPath, false};
}
