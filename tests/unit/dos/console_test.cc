#include "dos/console.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

// Off a terminal (the memory host's standard output is none), the console
// keeps its line in memory and sends it as it ends.
class ConsoleOffTerminalTest : public ::testing::Test {
 protected:
  unit::OutputMark output_;
};

TEST_F(ConsoleOffTerminalTest, ProgressLineIsSentOnceInItsFinalState) {
  ConsoleStart();
  ConsoleWrite(Text("Processing user record:       of 12"));
  ConsoleFlush();
  for (int counter = 1; counter <= 12; ++counter) {
    ConsoleMoveToColumn(25);
    ConsoleWrite(FormatInt(counter));
    ConsoleFlush();
  }
  ConsoleWriteLineEnd();
  ConsoleClose();
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(output_.Since(), "Processing user record: 12    of 12\r\n");
}

TEST_F(ConsoleOffTerminalTest, ErrorWrittenOverTheCounterExtendsTheLine) {
  ConsoleStart();
  ConsoleWrite(Text("Processing user record:       of 10"));
  ConsoleMoveToColumn(25);
  ConsoleWrite(Text("10"));
  ConsoleMoveToColumn(25);
  ConsoleWrite(Text("Error:  problem reading users.dat"));
  ConsoleWriteLineEnd();
  ConsoleClose();
  EXPECT_EQ(output_.Since(), "Processing user record: Error:  problem reading users.dat\r\n");
}

TEST_F(ConsoleOffTerminalTest, CursorPastTheEndFillsWithBlanksAndLineEndsStartAtColumnOne) {
  ConsoleStart();
  ConsoleWrite(Text("abc"));
  ConsoleMoveToColumn(6);
  ConsoleWrite(Text("x"));
  ConsoleWriteLineEnd();
  ConsoleWriteLineEnd();
  ConsoleMoveToColumn(3);
  ConsoleWrite(Text("y"));
  ConsoleMoveToColumn(1);
  ConsoleWrite(Text("z"));
  ConsoleWriteLineEnd();
  ConsoleClose();
  EXPECT_EQ(output_.Since(), "abc  x\r\n\r\nz y\r\n");
}

TEST_F(ConsoleOffTerminalTest, UnfinishedLineIsSentWithoutLineEndAtTheClose) {
  ConsoleStart();
  ConsoleWrite(Text("TriBBS 5.xx compatible version."));
  ConsoleFlush();
  ConsoleWrite(Text("  more"));
  ConsoleClose();
  ConsoleClose();  // a second close sends nothing more
  EXPECT_EQ(output_.Since(), "TriBBS 5.xx compatible version.  more");
}

// A console started again after its close begins a line of its own at
// the first column, whatever the unfinished line before the close held.
TEST_F(ConsoleOffTerminalTest, AConsoleStartedAgainBeginsAtTheFirstColumn) {
  ConsoleStart();
  ConsoleWrite(Text("Processing user record:       of 12"));
  ConsoleMoveToColumn(25);
  ConsoleClose();
  ConsoleStart();
  ConsoleWrite(Text("next"));
  ConsoleWriteLineEnd();
  ConsoleClose();
  EXPECT_EQ(output_.Since(), "Processing user record:       of 12next\r\n");
}

TEST_F(ConsoleOffTerminalTest, WritesDoNothingWhileAnIoResultIsPending) {
  ConsoleStart();
  ConsoleWrite(Text("start "));
  SetIoResult(io_code::kAccessDenied);
  ConsoleWrite(Text("lost"));
  ConsoleMoveToColumn(40);
  ConsoleWriteLineEnd();
  EXPECT_EQ(TakeIoResult(), 5);
  ConsoleWrite(Text("kept"));
  ConsoleWriteLineEnd();
  ConsoleClose();
  EXPECT_EQ(output_.Since(), "start kept\r\n");
}

TEST_F(ConsoleOffTerminalTest, AFailedWriteLeavesCode101) {
  // Standard output is a full disk: every write to it fails.
  unit::FaultSession faults;
  faults.FailWrites("<stdout>");
  ConsoleStart();
  ConsoleWrite(Text("line"));
  ConsoleWriteLineEnd();
  EXPECT_EQ(TakeIoResult(), 101);
  EXPECT_EQ(output_.Since(), "");
}

// --- the keyboard ----------------------------------------------------------

// The scan's looks test the keyboard; the abort takes the key a look found.
CounterLook LookWhenDue(CounterPace& pace) { return ConsoleLookAtCounter(pace, pace.next_look); }

TEST(ConsoleKeyboardTest, AWaitingByteIsAKeyUntilTaken) {
  // One byte waits on standard input, and the input ends after it.
  unit::TestHost().SetStandardInput("k");
  ConsoleStart();
  CounterPace pace = ConsoleStartCounter(25);
  EXPECT_EQ(LookWhenDue(pace), CounterLook::kKeyWaiting);
  EXPECT_EQ(LookWhenDue(pace), CounterLook::kKeyWaiting) << "a look does not take it";
  EXPECT_EQ(ConsoleReadKey(), 'k');
  EXPECT_EQ(LookWhenDue(pace), CounterLook::kGoOn) << "the end of the input: no key";
  EXPECT_EQ(LookWhenDue(pace), CounterLook::kGoOn);
  ConsoleClose();
}

TEST(ConsoleKeyboardTest, AnInputThatHasEndedNeverHasAKey) {
  // No bytes at all: the null device, or a closed standard input, on a
  // real host (their keys are checked in host/host_contract_test.cc).
  unit::TestHost().SetStandardInput("");
  ConsoleStart();
  CounterPace pace = ConsoleStartCounter(25);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LookWhenDue(pace), CounterLook::kGoOn) << i;
  ConsoleClose();
}

}  // namespace
