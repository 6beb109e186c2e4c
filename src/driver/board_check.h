// candles5 --check [CONFIG]: reads the configuration as a run does and says
// what tonight's run would use and what would go wrong, without creating,
// renaming or writing any file and without waiting for a key.
#pragma once

#include "userfile/edition.h"

// Writes the check's report to standard output: each setting as understood,
// the host path of each DOS path and whether it exists, the user file's
// records, the birthdays against the name store, the bulletin lines wider
// than the screen, and each problem; then "ok" or the number of problems.
// `config_path` is the parameter after --check (nullptr: candles.cfg).
// Returns 0 when there is no problem, 1 otherwise.
int CheckBoard(const Edition& edition, const char* config_path);
