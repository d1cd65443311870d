// The copy a save builds beside the configuration file before it takes the
// file's place: its fixed name, and whether it holds what it must. The
// profile functions rewrite a whole file and report success even where the
// disk took only part of it, so the copy is judged by what it holds, never
// by their result: a file cut short must not replace the user's.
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

// A key written into section "Setting", with the value text it was given.
struct WrittenKey {
  std::string key;
  std::string value;
};

// True when the copy keeps every line of the file it was made from, in
// order, and holds each written key with its value in the first "Setting"
// section. What the profile functions may change is allowed: the first line
// of each written key in that section, a key line or the section's header
// added, blank lines dropped, CR LF for LF, blanks around a line, around its
// first "=" and inside a section's brackets, and anything after a section's
// "]". Names of sections and keys compare without regard to ASCII case.
bool CopyHoldsTheSave(std::string_view before, std::string_view copy, const std::vector<WrittenKey>& written);

// Win32's "the disk is full" (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL).
bool IsDiskFullError(uint32_t error);
// Whether the free space of the volume cannot take the copy of a file of
// beforeBytes with its three key lines.
bool TooLittleSpaceFor(uint64_t freeBytes, std::size_t beforeBytes);
