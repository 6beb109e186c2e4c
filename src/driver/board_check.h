// candles5 --check [CONFIG]: reads the configuration as a run does and says
// what tonight's run would use and what would go wrong, without creating,
// renaming or writing any file and without waiting for a key.
#pragma once

#include <span>
#include <string_view>

#include "text/short_string.h"
#include "driver/edition.h"

// Writes the check's report to standard output: each setting as understood,
// the host path of each DOS path and whether it exists, the user file's
// records, the birthdays against the name store, the bulletin lines wider
// than the screen, and each problem; then "ok" or the number of problems.
// `config_path` is the path a run given the same parameters reads; `given`
// is the parameter after --check as it came ("" for none), so that a path
// the run would cut at a blank is a problem. Returns 0 when there is no
// problem, 1 otherwise.
int CheckBoard(const Edition& edition, const Text& config_path, std::string_view given);

// Every problem the check can report, as its line reads after "problem: ",
// with <...> where the line names a file, a number or a text of the board:
//   "the bulletin path names a folder"
//   "bulletin line <number> is <number> columns wide: \"<line>\""
std::span<const std::string_view> CheckProblemForms();
