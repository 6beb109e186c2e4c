// Turns a DOS file name into the host path that the program opens.
//
// The name is cut at its first NUL and to its first 79 characters; a
// backslash separates directories, as '/' does; a drive letter is an
// ordinary name. DOS names ignore letter case, so each component is looked
// up as written and, when no entry of exactly that name exists, an entry
// whose name differs only in ASCII letter case stands for it (the first such
// entry in byte order; bytes above 0x7F must match exactly).
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

struct HostPath {
  std::string path;                // empty for an empty name
  std::string disk_spelling;       // the cut DOS name with each component found
                                   // spelled as on disk: "bday.ans" -> "BDAY.ANS"
  std::string disk_path;           // ResolveDosNameSpelledOnDisk only: the host
                                   // path of disk_spelling, as ResolveDosName of
                                   // it would give it
  bool directory_missing = false;  // a directory on the way does not exist, or
                                   // is not a directory (a path through a file)
  bool last_found = false;         // the last component names an existing entry
  bool lookup_failed = false;      // the host could not tell whether an entry on
                                   // the way exists (no permission, a disk fault)
  HostEntry entry;                 // what the host described at the last
                                   // component when it was found: a step goes on
                                   // with it instead of asking again
};

// The 79-character, NUL-cut form in which a name reaches the file system.
std::string_view CutDosName(std::string_view name);

// Resolves `name` (already a DOS name; the cut is applied here).
HostPath ResolveDosName(std::string_view name);

// The same, with `disk_spelling` asked of each folder's entries even where
// the host found a component as written, when the name names an entry: a
// host whose names ignore letter case (Windows) finds "bday.txt" for
// BDAY.TXT, whose spelling on disk is then "BDAY.TXT" all the same, and
// `disk_path` is the host path so spelled. One listing for each component
// found as written, once the name is resolved.
HostPath ResolveDosNameSpelledOnDisk(std::string_view name);

// True when `a` and `b` are equal ignoring ASCII letter case only.
bool SameDosName(std::string_view a, std::string_view b);
