// Expectations inside a fuzz target: a broken one names itself and aborts,
// which the fuzzer reports as a crash and keeps the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

#define Require(condition)                                            \
  do {                                                                \
    if (!(condition)) {                                               \
      std::fprintf(stderr, "expectation failed: %s\n", #condition); \
      std::abort();                                                   \
    }                                                                 \
  } while (false)
