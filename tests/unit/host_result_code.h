// The check every test of a host call makes of its result: a failure comes
// with the host's words for it.
#pragma once

#include <gtest/gtest.h>

#include "host/host.h"

namespace unit {

// The code of a host call's result. A failure (a code above 0) must come
// with the host's words for it: the test fails where it has none.
inline int Code(const HostResult& result) {
  EXPECT_TRUE(result.code <= 0 || !result.why.empty())
      << "failure " << result.code << " without the host's words for it";
  return result.code;
}

}  // namespace unit
