// The copy a save builds beside the configuration file before it takes the
// file's place: its names, whether it holds what it must, and how long the
// save waits for a program that holds a file for a moment. The profile
// functions rewrite a whole file and report success even where the disk
// took only part of it, so the copy is judged by what it holds, never by
// their result: a file cut short must not replace the user's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The copy's name: the configuration file's path with its last character
// (the final "i" of "ini") made "~". Fixed, so that a copy a kill left
// behind is found and removed by the next save or start; as long as the
// file's own path, so that it fits wherever the file's name fits.
std::string ConfigCopyPathFor(std::string_view configPath);

// Where something that cannot be removed stands in the copy's place (a
// directory of its name, a file another program keeps open), the save takes
// one of these other names instead: the path's last two characters made "~"
// and a digit from 1 to kOtherCopyNames, as long as the path too.
constexpr int kOtherCopyNames = 9;
std::string OtherConfigCopyPathFor(std::string_view configPath, int n);

// A path as GetFinalPathNameByHandle gives it, without the "\\?\" it puts
// first: "\\?\C:\a.ini" is "C:\a.ini", "\\?\UNC\server\share\a.ini" is
// "\\server\share\a.ini".
std::string WithoutFinalPathPrefix(std::string_view finalPath);

// A key written into section "Setting", with the value text it was given.
struct WrittenKey {
  std::string key;
  std::string value;
};

// The text of a file's bytes in the system's code page as the profile
// functions take them: in UTF-16, each character as the code page reads it
// (a byte it cannot read, with the byte after it, as the character it puts
// there instead), so that a byte they re-spell when they write the file
// back is compared in the form they give it.
using CodePageReading = std::vector<char16_t> (*)(std::string_view bytes);

// True when the copy keeps every line of the file it was made from, in
// order, and holds each written key with its value in the first "Setting"
// section. Both are compared as the profile functions read them: UTF-16 LE
// or BE after its byte-order mark, the text after a UTF-8 one as UTF-8 (as
// Wine's take it) or as bytes of the first line through the code page (as
// Windows' take it; either reading may hold), any other file through the
// code page; lines end at CR, LF or CR LF, and a line's text ends at a NUL.
// What the profile functions may change is allowed: the first line of each
// written key in that section, a key line or the section's header added,
// blank lines dropped, line ends, blanks (and Ctrl-Z) around a line and
// around its first "=", anything after a section's last "]", the blanks
// inside its brackets. A line without "=" is a key without a value. Names
// of sections and keys compare without regard to ASCII case.
bool CopyHoldsTheSave(std::string_view before, std::string_view copy, const std::vector<WrittenKey>& written,
                      CodePageReading codePage);

// Win32's "the disk is full" (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL).
bool IsDiskFullError(uint32_t error);
// Whether the free space of the volume cannot take the copy of a file of
// beforeBytes with its three key lines.
bool TooLittleSpaceFor(uint64_t freeBytes, std::size_t beforeBytes);

// A virus scanner or a sync client opens each file just made or changed for
// a moment; while it does, a step of the save that opens, renames or
// removes that file is refused. Such a step is tried again after a pause of
// kHolderPauseMs, up to kHolderPauses times in one save (about a second in
// all), before the save fails with the error it was given.
constexpr uint32_t kHolderPauseMs = 20;
constexpr int kHolderPauses = 50;

// Win32's errors of a file another program holds: ERROR_SHARING_VIOLATION,
// and ERROR_ACCESS_DENIED, which a rename onto, or a removal of, a file
// held open gives.
bool IsHolderError(uint32_t error);

// The pauses one save has left for holders.
class HolderWait {
 public:
  // Whether the step that failed with this error is tried again: a
  // holder's error while a pause is left, which this takes.
  bool TryAgainAfter(uint32_t error);

 private:
  int m_pausesLeft = kHolderPauses;
};
