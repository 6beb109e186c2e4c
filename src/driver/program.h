// The program's one pass: banner, configuration, free-memory line, today's
// date, the bulletin run and the closing report; and the run's end.
#pragma once

#include "host/host.h"
#include "dos/outcome.h"
#include "dos/runtime_error.h"
#include "text/program_version.h"
#include "text/short_string.h"
#include "driver/edition.h"

// How the process is to end after a run.
struct ProgramEnd {
  int exit_code = 0;
  // A stop request (kStop) ends the process by its signal instead, as the
  // signal's default action would; a break ends it with exit code 255.
  StopRequest stop;
};

// Runs the whole job once for `edition` on `host` with the command line
// `argv` (argv[0] the program's name) and says how the process is to end.
// Everything the run sets up belongs to this call: what it opened is closed,
// and a new bulletin that did not take its name is gone, however it ended.
ProgramEnd RunProgram(const Edition& edition, Host& host, int argc, const char* const* argv);

// Ends the process through `host` as `end` says: the host's end, which
// does not return (an in-memory host unwinds to its harness instead).
void EndProcessAs(Host& host, const ProgramEnd& end);

// Runs the program on `host` and ends the process as the run says: the
// whole of each program's main, which passes SystemHost().
void RunProgramAndExit(const Edition& edition, Host& host, int argc, const char* const* argv);

// The places of the run's own runtime errors: the banner's three write
// checks, and the system's memory running out.
inline constexpr CodePlace kBannerFirstLinePlace{0x0000, 0x0041};
inline constexpr CodePlace kBannerEditionPlace{0x0000, 0x0063};
inline constexpr CodePlace kBannerNoticePlace{0x0000, 0x0085};
inline constexpr CodePlace kOutOfMemoryPlace{0x0001, 0x0034};

// Writes the three banner lines' texts; each write is tested, and a failure
// ends the run with the runtime error report.
Outcome ShowBanner(const Edition& edition);

// An empty line, then "Allocated memory:  " + the free heap budget + " bytes.".
void ShowFreeMemory();

// An empty line, then "Created bulletin file " + path + ".".
void ReportBulletinCreated(const Text& bulletin_path);

// The rights notice and build date that follow the edition text on the
// second banner line; it begins with two blanks.
Text RightsNoticeText();
