// The bulletin the run fuzzer's model expects, matched line by line against
// the bytes a run wrote. The centring blanks are not looked at: a line
// matches after any blanks beyond those its own text begins with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run_input.h"
#include "run_model.h"

namespace run_fuzz {

// Where matching a bulletin stopped.
struct Mismatch {
  const char* shows = nullptr;  // what the line that differs shows; nullptr: none differs
  std::string expected, got;
  std::size_t end = 0;  // where the last line matched ends
};

// Matches the whole bulletin the model gives for `in` against `bytes` from
// `at`; stops at the first line that differs.
Mismatch MatchBulletin(std::string_view bytes, std::size_t at, const RunInput& in,
                       const ConfigModel& config, const ListModel& lists);

// True when `bytes` are exactly the bulletin the model gives.
bool IsBulletin(std::string_view bytes, const RunInput& in, const ConfigModel& config,
                const ListModel& lists);

}  // namespace run_fuzz
