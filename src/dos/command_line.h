// The command line as DOS sees it: the arguments joined by blanks, split
// into runs of characters other than blanks and control characters.
#pragma once

#include <string>
#include <vector>

#include "text/short_string.h"

// The first parameter, or the empty text when there is none.
//   {"candles5", "a b"} -> "a";  {"candles5", "", "x"} -> "x"
Text FirstParameter(int argc, const char* const* argv);

// Every parameter, in order, each whole (not cut to 255 characters).
//   {"candles5", "a b", "", "c"} -> {"a", "b", "c"}
std::vector<std::string> Parameters(int argc, const char* const* argv);
