/*
 * Checks the console when its output is not a terminal and its input is a pipe, the null device or
 * closed. A test body runs in a child process that starts the console, writes or asks for keys,
 * and hands its findings back as the exit code and the captured output. The line under the cursor
 * is held in memory, where moves and writes change it, and goes out at a line end or at the close.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dos/io_result.h"
#include "support/child_process.h"

namespace {

// Runs `body` in a child process whose standard output is captured and
// whose standard input comes from `stdin_source` (`stdin_bytes` for a
// pipe); standard error stays the test's own. The child's exit code is what
// `body` returns. Off a terminal, the console keeps its line in memory.
ChildResult RunInChild(const std::function<int()>& body, StdinSource stdin_source,
                       const std::string& stdin_bytes = "") {
  // An expectation that failed inside the body would be recorded in the child's copy of the test
  // state and be lost to the parent, so bodies report through their return value.
  ChildOptions options;
  options.stdin_source = stdin_source;
  options.stdin_bytes = stdin_bytes;
  options.stderr_target = OutputTarget::kInherit;
  options.timeout_ms = 60000;
  ChildResult result = RunChild(body, options);
  EXPECT_EQ(result.start_error, "");
  EXPECT_FALSE(result.timed_out);
  return result;
}

TEST(ConsoleOffTerminalTest, ProgressLineIsSentOnceInItsFinalState) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("Processing user record:       of 12"));
        ConsoleFlush();
        for (int counter = 1; counter <= 12; ++counter) {
          // Columns count from 1. The text up to the blank after the colon fills 24 columns, so
          // the counter starts at 25, in a field of six blanks before "of".
          ConsoleMoveToColumn(25);
          ConsoleWrite(FormatInt(counter));
          ConsoleFlush();
        }
        ConsoleWriteLineEnd();
        ConsoleClose();
        return 0;
      },
      StdinSource::kDevNull);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.output, "Processing user record: 12    of 12\r\n");
}

TEST(ConsoleOffTerminalTest, ErrorWrittenOverTheCounterExtendsTheLine) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("Processing user record:       of 10"));
        ConsoleMoveToColumn(25);
        ConsoleWrite(Text("10"));
        ConsoleMoveToColumn(25);
        // These 33 characters cover columns 25 to 57. The old line ended at column 35, so nothing
        // of "of 10" shows through; a shorter text would leave the old tail standing.
        ConsoleWrite(Text("Error:  problem reading users.dat"));
        ConsoleWriteLineEnd();
        ConsoleClose();
        return 0;
      },
      StdinSource::kDevNull);
  EXPECT_EQ(child.output, "Processing user record: Error:  problem reading users.dat\r\n");
}

TEST(ConsoleOffTerminalTest, CursorPastTheEndFillsWithBlanksAndLineEndsStartAtColumnOne) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("abc"));
        // "abc" ends at column 3, so writing at column 6 fills columns 4 and 5 with blanks.
        ConsoleMoveToColumn(6);
        ConsoleWrite(Text("x"));
        ConsoleWriteLineEnd();
        ConsoleWriteLineEnd();
        ConsoleMoveToColumn(3);
        ConsoleWrite(Text("y"));
        // Going back to column 1 replaces only the blank there: "  y" becomes "z y".
        ConsoleMoveToColumn(1);
        ConsoleWrite(Text("z"));
        ConsoleWriteLineEnd();
        ConsoleClose();
        return 0;
      },
      StdinSource::kDevNull);
  EXPECT_EQ(child.output, "abc  x\r\n\r\nz y\r\n");
}

TEST(ConsoleOffTerminalTest, UnfinishedLineIsSentWithoutLineEndAtTheClose) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("TriBBS 5.xx compatible version."));
        // Were the text sent here and the whole line again at the close, it would appear twice in
        // the output.
        ConsoleFlush();
        ConsoleWrite(Text("  more"));
        ConsoleClose();
        ConsoleClose();  // a second close sends nothing more
        return 0;
      },
      StdinSource::kDevNull);
  EXPECT_EQ(child.output, "TriBBS 5.xx compatible version.  more");
}

TEST(ConsoleOffTerminalTest, WritesDoNothingWhileAnIoResultIsPending) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("start "));
        SetIoResult(io_code::kAccessDenied);
        ConsoleWrite(Text("lost"));
        ConsoleMoveToColumn(40);
        ConsoleWriteLineEnd();
        // Taking the result also clears it, so the writes below work again. "kept" follows "start
        // " directly, which shows that the move to column 40 was ignored as well.
        int code = TakeIoResult();
        ConsoleWrite(Text("kept"));
        ConsoleWriteLineEnd();
        ConsoleClose();
        return code;
      },
      StdinSource::kDevNull);
  EXPECT_EQ(child.exit_code, 5);
  EXPECT_EQ(child.output, "start kept\r\n");
}

TEST(ConsoleOffTerminalTest, AFailedWriteLeavesCode101) {
  ChildOptions options;
  options.stdout_target = OutputTarget::kDevFull;
  options.stderr_target = OutputTarget::kInherit;
  options.timeout_ms = 60000;
  // RunInChild has no parameter for the output target, so this test starts its child itself.
  ChildResult child = RunChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("line"));
        ConsoleWriteLineEnd();
        // The code is taken right after the line end, the step that sends the line and so meets
        // the full device.
        return TakeIoResult();
      },
      options);
  ASSERT_EQ(child.signal_number, 0);
  ASSERT_FALSE(child.timed_out);
  EXPECT_EQ(child.exit_code, 101);
}

// --- the keyboard ----------------------------------------------------------

TEST(ConsoleKeyboardTest, AByteOnAPipeIsAWaitingKeyUntilTaken) {
  // One byte waits in the pipe, and its writer is closed, when the child
  // starts.
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        // Each check owns one bit, so the exit code names the checks that failed: 12 would mean
        // the third and fourth. All six together give 63, which fits an exit code.
        int failures = 0;
        if (!ConsoleKeyPressed()) failures |= 1;
        if (!ConsoleKeyPressed()) failures |= 2;  // testing does not take it
        if (ConsoleReadKey() != 'k') failures |= 4;
        if (ConsoleKeyPressed()) failures |= 8;   // end of the pipe: no key
        if (ConsoleKeyPressed()) failures |= 16;
        // With the pipe at its end, reading a key returns 0 instead of waiting.
        if (ConsoleReadKey() != 0) failures |= 32;
        ConsoleClose();
        return failures;
      },
      StdinSource::kPipe, "k");
  EXPECT_EQ(child.exit_code, 0);
}

TEST(ConsoleKeyboardTest, DevNullAndAClosedStandardInputNeverHaveAKey) {
  auto never = [] {
    ConsoleStart();
    int failures = 0;
    // Asking repeatedly shows that an earlier test of the keyboard does not make a key appear
    // later.
    for (int i = 0; i < 5; ++i) {
      if (ConsoleKeyPressed()) failures |= 1;
    }
    ConsoleClose();
    return failures;
  };
  EXPECT_EQ(RunInChild(never, StdinSource::kDevNull).exit_code, 0) << "/dev/null";
  EXPECT_EQ(RunInChild(never, StdinSource::kClosed).exit_code, 0) << "closed standard input";
}

}  // namespace
