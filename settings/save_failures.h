// What one action of the user could not save (a 确定, a restore of the
// defaults, the first start), and the words that tell the user: what was
// not saved, where, and what to do about it.
#pragma once

#include <cstdint>
#include <string>

#include "settings/autostart.h"

struct SaveFailures {
  bool configFile = false;     // the configuration file was not written whole
  std::string configFilePath;  // where it should have been
  bool diskFull = false;       // its volume had no room for it
  bool unchecked = false;      // the file written could not be checked, so it was not put in place
  uint32_t errorCode = 0;      // the Win32 error of the step that failed; 0 when none was given
  AutoStartSync autoStart = AutoStartSync::Agrees;
  // The exe's path cannot be spelled in the code page (or is too long) and
  // has no usable short form: the reason for the failures above.
  bool exeUnnamed = false;

  // Something to tell: Agrees and Held are not failures.
  bool Any() const;
  // The failures of a later step of the same action; each is told once.
  void Add(const SaveFailures& later);
};

// The configuration file at this path could not be written; the Win32
// error seen, whether a full disk was the cause, and whether it was the
// check of the file written that failed.
SaveFailures ConfigFileFailure(const std::string& path, bool exeUnnamed, uint32_t errorCode = 0, bool diskFull = false,
                               bool unchecked = false);

// The text of the message box; empty when nothing failed.
std::string SaveFailureMessage(const SaveFailures& failures);

// Its caption, the program's name, as the fatal start-up box has it.
constexpr const char* kSaveFailureCaption = "Quillfinch";
