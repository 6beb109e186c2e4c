// The command line as DOS sees it: the arguments joined by blanks, split
// into runs of characters other than blanks and control characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/short_string.h"

// Every parameter, in order, each whole (not cut to 255 characters).
//   {"candles5", "a b", "", "c"} -> {"a", "b", "c"}
std::vector<std::string> Parameters(int argc, const char* const* argv);

// The parameter at `index` (0 for the first) as a DOS string, cut to 255
// characters; the empty text when there is none.
//   ParameterAt({"a", "b"}, 1) -> "b";  ParameterAt({"a"}, 1) -> ""
Text ParameterAt(const std::vector<std::string>& parameters, std::size_t index);
