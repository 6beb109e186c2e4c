/*
 * Runs WriteAll against a scripted write callback and an interruption callback, and compares what
 * it returns, what was taken and what it counted as sent. Each case starts with fresh state that
 * both lambdas capture by reference, so after the call the test can also see how far the script
 * got.
 */
#include "host/write_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// A write call that answers from a script: each step either fails with a
// code (taking nothing), in the words "step N" for a failure, or takes up
// to `take` bytes of what it is given.
struct Step {
  int code;
  std::size_t take;
};

TEST(WriteAllTest, EveryByteGoesOutOnceOrTheFailureIsReturned) {
  const std::string text = "Happy birthday, JOHN DOE!\r\n";  // 27 bytes
  const struct {
    const char* what;
    std::vector<Step> steps;
    bool go_on_after_interruption;
    int code;
    std::string why;
    std::string written;
  } cases[] = {
      {"one whole write", {{0, 100}}, true, 0, "", text},
      {"short writes", {{0, 10}, {0, 1}, {0, 100}}, true, 0, "", text},
      {"an interruption, then the rest", {{0, 5}, {kHostInterrupted, 0}, {0, 100}}, true, 0, "",
       text},
      {"an interruption before any byte", {{kHostInterrupted, 0}, {0, 100}}, true, 0, "", text},
      {"two interruptions", {{kHostInterrupted, 0}, {0, 3}, {kHostInterrupted, 0}, {0, 100}},
       true, 0, "", text},
      {"an interruption the caller does not go on from", {{0, 5}, {kHostInterrupted, 0}}, false,
       kHostInterrupted, "", text.substr(0, 5)},
      {"a write that takes nothing", {{0, 7}, {0, 0}}, true, 101, "no byte could be written",
       text.substr(0, 7)},
      {"a failed write", {{0, 7}, {103, 0}}, true, 103, "step 2", text.substr(0, 7)},
  };
  for (const auto& c : cases) {
    std::string written;
    std::size_t step = 0;
    int interruptions = 0;
    auto write_some = [&](const unsigned char* bytes, std::size_t count, std::size_t* taken) {
      *taken = 0;
      // Answering with a failure here keeps a call too many from indexing past the vector.
      if (step == c.steps.size()) {
        ADD_FAILURE() << c.what << ": a write after the script's end";
        return HostResult{101, "past the script"};
      }
      const Step& s = c.steps[step++];
      // The index has already moved on, so steps are counted from 1: a failure in the second entry
      // says "step 2".
      if (s.code > 0) return HostResult{s.code, "step " + std::to_string(step)};
      // An interruption has a code below 0 and brings no words, hence the empty `why` where the
      // caller gives up.
      if (s.code != 0) return HostResult{s.code, {}};
      *taken = std::min(count, s.take);
      written.append(reinterpret_cast<const char*>(bytes), *taken);
      return HostResult{};
    };
    auto on_interrupted = [&] {
      ++interruptions;
      return c.go_on_after_interruption;
    };
    std::size_t sent = 0;
    HostResult result = WriteAll(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                 &sent, write_some, on_interrupted);
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_EQ(result.why, c.why) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    // The count must also hold after a failure: 7 where the second write fails.
    EXPECT_EQ(sent, c.written.size()) << c.what;
    EXPECT_EQ(step, c.steps.size()) << c.what << ": steps left unused";
    int scripted_interruptions = 0;
    for (const Step& s : c.steps) scripted_interruptions += s.code == kHostInterrupted;
    // The callback is asked once per interruption, also when it answers false.
    EXPECT_EQ(interruptions, scripted_interruptions) << c.what;
  }
}

}  // namespace
