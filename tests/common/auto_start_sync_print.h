// Names for the results of SyncAutoStart in a test's failure message
// (GoogleTest finds PrintTo beside the type).
#pragma once

#include <ostream>

#include "settings/autostart.h"

inline void PrintTo(AutoStartSync sync, std::ostream* out) {
  switch (sync) {
    case AutoStartSync::Agrees:
      *out << "Agrees";
      return;
    case AutoStartSync::Held:
      *out << "Held";
      return;
    case AutoStartSync::NotWritten:
      *out << "NotWritten";
      return;
    case AutoStartSync::NotRemoved:
      *out << "NotRemoved";
      return;
    case AutoStartSync::ExeUnnamed:
      *out << "ExeUnnamed";
      return;
  }
  *out << "AutoStartSync(" << static_cast<int>(sync) << ")";
}
