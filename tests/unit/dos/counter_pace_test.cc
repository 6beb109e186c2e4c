// The record counter of the progress line on the in-memory host, driven as
// the scan drives it: the looks it takes, the redraws on a terminal, the
// keyboard tests and the stop requests, counted against a clock that the
// test moves on with the records.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "dos/console.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "dos/session.h"

namespace {

constexpr char kHeader[] = "Processing user record:       of 2000000";

// Occurrences of `what` in `text`.
int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A scan of `records` records on `host`, each taking `ns_per_record` of the
// host's clock, after the progress line's header; ends the line. Returns
// the looks taken.
int Scan(MemoryHost& host, std::int64_t records, std::int64_t ns_per_record) {
  std::int64_t count = 0;
  host.SetMonotonicClock([&count, ns_per_record] { return count * ns_per_record; });
  DosSession session(host);
  ConsoleStart();
  ConsoleWrite(Text(kHeader));
  ConsoleFlush();
  CounterPace pace = ConsoleStartCounter(25);
  int looks = 0;
  for (; count < records; ++count) {
    if (!pace.LookDue(count)) continue;
    ++looks;
    EXPECT_EQ(ConsoleLookAtCounter(pace, count), CounterLook::kGoOn) << "at " << count;
  }
  ConsoleSetCounter(count);
  ConsoleWriteLineEnd();
  ConsoleClose();
  host.SetMonotonicClock(nullptr);
  return looks;
}

TEST(CounterPaceTest, RedrawsOnATerminalAreBoundedByTheThrottle) {
  // Given 2,000,000 records in 3.5 s on a terminal: a redraw every 20 ms at
  // most is 175 of them, and the last value is drawn before the line ends.
  MemoryHost host;
  host.SetOutputIsTerminal(true);
  Scan(host, 2'000'000, 1'750);
  const std::string& out = host.StandardOutputBytes();
  int redraws = CountOf(out, "\x1b[25G");
  EXPECT_LE(redraws, 175 + 1);
  // A redraw comes at the first look after it is due, a millisecond late at
  // most.
  EXPECT_GE(redraws, 160);
  const std::string tail = "\x1b[25G2000000\r\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(CounterPaceTest, OffATerminalTheLineIsSentOnceWithTheLastValue) {
  MemoryHost host;
  Scan(host, 2'000'000, 1'750);
  // Seven digits from column 25 cover the "o" of "of".
  EXPECT_EQ(host.StandardOutputBytes(), "Processing user record: 2000000f 2000000\r\n");
}

TEST(CounterPaceTest, TheScanLooksAboutOnceAMillisecond) {
  const struct {
    const char* what;
    std::int64_t records;
    std::int64_t ns_per_record;
    int fewest_looks;
    int most_looks;
  } cases[] = {
      // Records of a millisecond each are looked at one by one.
      {"1 ms a record", 10'000, 1'000'000, 10'000, 10'000},
      {"1.75 us a record", 2'000'000, 1'750, 3'400, 3'600},
      // A clock that does not move: the stride doubles up to its bound,
      // 1 + 2 + ... + 4096 records in the first 13 looks.
      {"no time at all", 2'000'000, 0, 13 + (2'000'000 - 8'191) / 4'096,
       13 + (2'000'000 - 8'191) / 4'096 + 1},
  };
  for (const auto& c : cases) {
    MemoryHost host;
    int looks = Scan(host, c.records, c.ns_per_record);
    EXPECT_GE(looks, c.fewest_looks) << c.what;
    EXPECT_LE(looks, c.most_looks) << c.what;
  }
}

TEST(CounterPaceTest, AKeyOnAPipeIsFoundAtALookAndTheKeyboardIsAskedAtLooksOnly) {
  // Given standard input a pipe that gives a key at its 1000th poll, and
  // records of 1 us: the scan looks (and polls) once a millisecond.
  MemoryHost host;
  FaultInjectingHost counted(host);
  host.SetStandardInput("q", 1000);
  std::int64_t count = 0;
  host.SetMonotonicClock([&count] { return count * 1'000; });
  {
    DosSession session(counted);
    ConsoleStart();
    CounterPace pace = ConsoleStartCounter(25);
    CounterLook found = CounterLook::kGoOn;
    for (; count < 10'000'000 && found == CounterLook::kGoOn; ++count) {
      if (pace.LookDue(count)) found = ConsoleLookAtCounter(pace, count);
    }
    EXPECT_EQ(found, CounterLook::kKeyWaiting);
    EXPECT_EQ(ConsoleReadKey(), 'q');  // left for the abort to take
    ConsoleClose();
  }
  EXPECT_EQ(counted.CallCount(HostCall::kKeyPoll), 1000);
  // A thousand looks about a millisecond apart.
  EXPECT_GT(count, 900'000);
  EXPECT_LT(count, 1'100'000);
}

// The console's end of a run that a break or stop request stopped, as the
// program's run gives it once the request was raised.
void EndForStop() {
  ConsoleEndForStop();
  ConsoleClose();
}

TEST(CounterPaceTest, ARequestIsActedOnAtTheNextRecordAndTakenOnlyThen) {
  // Given a break that arrives before the 3rd key poll (the 3rd look)
  MemoryHost host;
  FaultInjectingHost stopping(host);
  host.SetStandardInput("k", INT_MAX);  // a pipe that stays open, without a key
  stopping.RequestStopAt(3, StopRequest{StopKind::kBreak, 0});
  StopRequest taken;
  std::int64_t count = 0;
  std::int64_t raised_at = -1;
  host.SetMonotonicClock([&count] { return count * 1'000'000; });
  {
    DosSession session(stopping);
    ConsoleStart();
    ConsoleWrite(Text(kHeader));
    CounterPace pace = ConsoleStartCounter(25);
    try {
      for (; count < 100; ++count) {
        if (pace.LookDue(count)) ConsoleLookAtCounter(pace, count);
        if (count == 2) {
          EXPECT_EQ(host.StopRequestChecks(), 0) << "taken before it came";
        }
      }
    } catch (const StopRaised& raised) {
      raised_at = count;
      taken = raised.request;
      EndForStop();
    }
  }
  // Then the request, which came at the look of record 2 (the 3rd), is
  // raised at the look of the record after it, with "^C" over the counter
  // of the records so far, and it was taken once.
  EXPECT_EQ(raised_at, 3);
  EXPECT_EQ(taken.kind, StopKind::kBreak);
  EXPECT_EQ(host.StopRequestChecks(), 1);
  EXPECT_EQ(host.StandardOutputBytes(), "Processing user record: ^C    of 2000000\r\n");
}

TEST(CounterPaceTest, ABreakBetweenLooksPutsItsMarkOverTheCounter) {
  // Given a scan whose last look handed over 12,345 records, and a break
  // that a blocked read of the user file returns to (the host interrupts
  // the read, and the run acts on the request there)
  MemoryHost host;
  FaultInjectingHost stopping(host);
  host.SetStandardInput("k", INT_MAX);
  bool raised_there = false;
  {
    DosSession session(stopping);
    ConsoleStart();
    ConsoleWrite(Text(kHeader));
    CounterPace pace = ConsoleStartCounter(25);
    EXPECT_EQ(ConsoleLookAtCounter(pace, 12'345), CounterLook::kGoOn);
    stopping.RequestStopNext(StopRequest{StopKind::kBreak, 0});
    try {
      ActOnStopRequest();
    } catch (const StopRaised& raised) {
      raised_there = raised.request.kind == StopKind::kBreak;
      EndForStop();
    }
  }
  // Then "^C" stands at the counter's column, over the count's first digits,
  // as at a look
  EXPECT_TRUE(raised_there);
  EXPECT_EQ(host.StandardOutputBytes(), "Processing user record: ^C345 of 2000000\r\n");
}

}  // namespace
