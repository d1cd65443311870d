// Which spelling of the executable's path the program works on. The ANSI
// call gives "?" for every character the code page cannot write (a Korean
// user name in a Chinese system's Downloads path, an emoji), and the ANSI
// file and profile functions refuse a path of MAX_PATH characters or more.
// Either way the INI beside it could never be written and a Run value would
// name a file that is not there. The file's short (8.3) name is ASCII and
// short, so the program works on that instead, where the volume has one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A path as the code page spells it.
struct PathSpelling {
  std::string text;
  bool complete = false;       // no character had to be replaced
  std::size_t characters = 0;  // its length in UTF-16 units, as the system counts it
};

// MAX_PATH: the terminator included, the longest path the ANSI functions take.
constexpr std::size_t kMaxPathCharacters = 260;

// Every character written, and short enough for the ANSI functions.
bool UsableSpelling(const PathSpelling& spelling);

struct ExeLocation {
  std::string path;
  // False when the path is not the running file's: no Run value may be
  // written with it, and it explains why the INI could not be saved.
  bool namesRunningFile = true;
};

// The path the ANSI call gave (blanks trimmed) while the module's wide path
// can be spelled whole and is short enough; otherwise the first usable of
// the short forms; otherwise the ANSI path, which then names no file. An
// empty ANSI path (the call failed) names no file either.
ExeLocation ChooseExeLocation(const std::string& ansiPath, const PathSpelling& modulePath,
                              const std::vector<PathSpelling>& shortForms);
