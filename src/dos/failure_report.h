// Why a file operation failed, told on standard error in the host's own
// words, under the console's error line, which stays as it always was:
//
//   Error:  bulletin C:\BBS\TXT\BDAY.ANS could not be created.      (console)
//   candles10: /srv/bbs/C:/BBS/TXT/BDAY.ANS: Permission denied      (standard error)
//
// An error site reports the note of the latest failure (failure_reason.h)
// with one call, or a problem of its own that no file operation met.
#pragma once

#include <string>
#include <string_view>

#include "text/short_string.h"

// The name the lines begin with ("candles10"). Set once when a run starts;
// without one the lines begin with the reason's path.
void SetProgramName(const char* name);

// Writes the line of the latest note on standard error and forgets it:
//   "candles10: /srv/bbs/bbs/mwork/users.dat: No such file or directory"
// Nothing when there is no note.
void ReportFailure();

// Writes the line "<program>: <full path>: <why>" on standard error at once
// for the file that the DOS name `name` reaches: for a problem found
// without a failed file operation.
void ReportProblem(const Text& name, std::string_view why);

// The same for the file at `host_path`, a name already resolved.
void ReportProblemAt(const std::string& host_path, std::string_view why);

// `full_path` as the reason line shows it: without "." components and
// without repeated separators ("/srv/bbs/./mwork//users.dat" is
// "/srv/bbs/mwork/users.dat"). ".." stays where it is: through a symbolic
// link "a/../b" need not be "b". A path of drive-letter or UNC form
// ("C:\BBS\.\TXT", "\\server\share") is taken with '\' and '/' as
// separators and written with '\'; "\\?\" and "\\.\" paths stay as they
// are, since Windows takes them literally. Any other path is POSIX's.
std::string NormalPathForReason(std::string_view full_path);

// The file at `host_path` (a name resolved), in full as the system names it
// ("/srv/bbs/candles.cfg"), for a reason that has to name it once more.
std::string FullNameAt(const std::string& host_path);
