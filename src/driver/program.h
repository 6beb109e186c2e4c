// The program's one pass: banner, configuration, free-memory line, today's
// date, the bulletin run and the closing report.
#pragma once

#include "text/program_version.h"
#include "text/short_string.h"


// Runs the whole job and ends the process; never returns.
[[noreturn]] void RunProgram(int argc, const char* const* argv);

// Writes the three banner lines' texts; each write is tested, and a failure
// ends the run with the runtime error report.
void ShowBanner();

// An empty line, then "Allocated memory:  " + the free heap budget + " bytes.".
void ShowFreeMemory();

// The bulletin run on the loaded settings and today's date, then the
// closing report.
void MakeBulletinAndReport();

// An empty line, then "Created bulletin file " + path + ".".
void ReportBulletinCreated(const Text& bulletin_path);

// The rights notice and build date that follow the edition text on the
// second banner line; it begins with two blanks.
Text RightsNoticeText();
