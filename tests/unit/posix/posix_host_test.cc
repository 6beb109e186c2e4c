// The POSIX host's clock and its word for break and stop requests.
#include <errno.h>
#include <signal.h>
#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>

#include "host/host.h"
#include "unit/host_result_code.h"
#include "unit/real_host_support.h"

namespace {

std::int64_t MonotonicNowNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

TEST(PosixClockTest, MonotonicClockCountsNanosecondsOfTheSystemsMonotonicClock) {
  // Each reading lies between two readings of CLOCK_MONOTONIC taken around
  // it, however long the machine takes between them; two readings a
  // sleep apart are at least the sleep apart.
  Host& host = SystemHost();
  for (int i = 0; i < 3; ++i) {
    std::int64_t before = MonotonicNowNs();
    std::int64_t reading = host.MonotonicNs();
    std::int64_t after = MonotonicNowNs();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
    struct timespec pause = {0, 30'000'000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(host.MonotonicNs() - reading, 30'000'000);
  }
}

// The handlers the host's console_start installs, put back afterwards.
class PosixRequestTest : public ::testing::Test {
 protected:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTTOU};
  void SetUp() override {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void TearDown() override {
    SystemHost().ConsoleRestore();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  struct sigaction saved_[std::size(kSignals)] = {};
};

TEST_F(PosixRequestTest, TheWordIsSetByASignalUntilTheLastRequestIsTaken) {
  Host& host = SystemHost();
  host.ConsoleStart();
  const std::atomic<int>& word = *host.StopRequestFlag();
  EXPECT_EQ(word.load(), 0);
  EXPECT_EQ(host.TakeStopRequest().kind, StopKind::kNone);

  // A break and a stop together: the stop is taken first, and the word
  // stays set for the break.
  raise(SIGINT);
  EXPECT_NE(word.load(), 0);
  raise(SIGTERM);
  StopRequest first = host.TakeStopRequest();
  EXPECT_EQ(first.kind, StopKind::kStop);
  EXPECT_EQ(first.signal_number, SIGTERM);
  EXPECT_NE(word.load(), 0);
  EXPECT_EQ(host.TakeStopRequest().kind, StopKind::kBreak);
  EXPECT_EQ(word.load(), 0);
  EXPECT_EQ(host.TakeStopRequest().kind, StopKind::kNone);
}

// A call that a signal interrupts is made again; one that worked is made
// once, whatever errno held from before (a call that succeeds leaves it as
// it was).
TEST(PosixFileCallsTest, ACallThatWorksIsMadeOnceWhateverErrnoHeldBefore) {
  Host& host = SystemHost();
  unit::TempDir dir;
  dir.Write("BDAY.TXT.candles-new", "new bulletin\r\n");
  dir.Write("stale", "left by a killed run");
  errno = EINTR;
  EXPECT_EQ(unit::Code(host.Replace(dir.Path("BDAY.TXT.candles-new"), dir.Path("BDAY.TXT"),
                                    kNoHandle)),
            0);
  EXPECT_EQ(dir.Read("BDAY.TXT"), "new bulletin\r\n");
  errno = EINTR;
  EXPECT_EQ(unit::Code(host.Link(dir.Path("BDAY.TXT"), dir.Path("BDAY.TXT.candles-old"))), 0);
  errno = EINTR;
  EXPECT_EQ(unit::Code(host.RemoveStale(dir.Path("stale"))), 0);
  errno = EINTR;
  EXPECT_EQ(unit::Code(host.Erase(dir.Path("BDAY.TXT.candles-old"))), 0);
  errno = EINTR;
  EXPECT_EQ(unit::Code(host.Erase(dir.Path("BDAY.TXT"))), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

}  // namespace
