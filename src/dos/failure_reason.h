// Why a file operation failed, told on standard error in the host's own
// words, under the console's error line, which stays as it always was:
//
//   Error:  bulletin C:\BBS\TXT\BDAY.ANS could not be created.      (console)
//   candles10: /srv/bbs/C:/BBS/TXT/BDAY.ANS: Permission denied      (standard error)
//
// The DOS file rules note each failure they meet, with the host path it was
// on and the host's reason; an error site reports the note with one call.
// The note is the reason of the latest failure, with one exception: a
// failure that replaces one still pending (a rename refused because the
// erase before it failed) keeps the first one's reason, the one to fix. A
// failure recorded without a reason (SetIoResult) when nothing was pending
// clears the note, so that an older reason is never shown for a newer
// failure. Nothing here touches the pending I/O result.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"
#include "text/short_string.h"

// The name the lines begin with ("candles10"). Set once when a run starts;
// without one the lines begin with the reason's path.
void SetProgramName(const char* name);

// The DOS rules refused a call on the file at `host_path` for `reason`
// without asking the host.
void NoteFailure(const std::string& host_path, HostReason reason);

// The host's call on the file at `host_path` failed with `result`.
void NoteFailure(const std::string& host_path, const HostResult& result);

// A failure the program's own rules found, in its own words: `why` of the
// file at `host_path`.
void NoteProblem(const std::string& host_path, std::string_view why);

// Forgets the note.
void ClearFailureNote();

// A failure is being recorded as the pending I/O result (SetIoResult). When
// it replaces one still pending and a reason is noted, that reason is kept
// until the result is taken; otherwise the note is forgotten.
void KeepOrForgetFailureNote(bool replaces_pending);

// The pending I/O result was taken: a kept note no longer holds back the
// reasons of later failures.
void StopKeepingFailureNote();

// Writes the line of the latest note on standard error and forgets it:
//   "candles10: /srv/bbs/bbs/mwork/users.dat: No such file or directory"
// Nothing when there is no note.
void ReportFailure();

// The reason of the latest note alone ("No such file or directory"), for a
// message of the caller's own; "" when there is none. Forgets the note.
std::string TakeFailureReason();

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
