#include "platform/console.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/io_result.h"

namespace {

struct ChildResult {
  std::string output;  // what the child sent to standard output
  int exit_code = -1;
};

// Runs `body` in a child process whose standard output is a pipe and whose
// standard input is `stdin_fd` (or closed when -1); the child's exit code is
// what `body` returns. Off a terminal, the console keeps its line in memory.
template <typename Body>
ChildResult RunInChild(Body body, int stdin_fd) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    if (stdin_fd >= 0) {
      dup2(stdin_fd, STDIN_FILENO);
      close(stdin_fd);
    } else {
      close(STDIN_FILENO);
    }
    int code = body();
    _exit(code);
  }
  close(out[1]);
  ChildResult result;
  char buffer[512];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

int DevNull() { return open("/dev/null", O_RDONLY); }

TEST(ConsoleOffTerminalTest, ProgressLineIsSentOnceInItsFinalState) {
  ChildResult child = RunInChild(
      [] {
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
        return 0;
      },
      DevNull());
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
        ConsoleWrite(Text("Error:  problem reading users.dat"));
        ConsoleWriteLineEnd();
        ConsoleClose();
        return 0;
      },
      DevNull());
  EXPECT_EQ(child.output, "Processing user record: Error:  problem reading users.dat\r\n");
}

TEST(ConsoleOffTerminalTest, CursorPastTheEndFillsWithBlanksAndLineEndsStartAtColumnOne) {
  ChildResult child = RunInChild(
      [] {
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
        return 0;
      },
      DevNull());
  EXPECT_EQ(child.output, "abc  x\r\n\r\nz y\r\n");
}

TEST(ConsoleOffTerminalTest, UnfinishedLineIsSentWithoutLineEndAtTheClose) {
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        ConsoleWrite(Text("TriBBS 5.xx compatible version."));
        ConsoleFlush();
        ConsoleWrite(Text("  more"));
        ConsoleClose();
        ConsoleClose();  // a second close sends nothing more
        return 0;
      },
      DevNull());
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
        int code = TakeIoResult();
        ConsoleWrite(Text("kept"));
        ConsoleWriteLineEnd();
        ConsoleClose();
        return code;
      },
      DevNull());
  EXPECT_EQ(child.exit_code, 5);
  EXPECT_EQ(child.output, "start kept\r\n");
}

TEST(ConsoleOffTerminalTest, AFailedWriteLeavesCode101) {
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int in = DevNull();
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(full, STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    ConsoleStart();
    ConsoleWrite(Text("line"));
    ConsoleWriteLineEnd();
    _exit(TakeIoResult());
  }
  close(full);
  close(in);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
}

// --- the keyboard ----------------------------------------------------------

TEST(ConsoleKeyboardTest, AByteOnAPipeIsAWaitingKeyUntilTaken) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  close(keys[1]);
  ChildResult child = RunInChild(
      [] {
        ConsoleStart();
        int failures = 0;
        if (!ConsoleKeyPressed()) failures |= 1;
        if (!ConsoleKeyPressed()) failures |= 2;  // testing does not take it
        if (ConsoleReadKey() != 'k') failures |= 4;
        if (ConsoleKeyPressed()) failures |= 8;   // end of the pipe: no key
        if (ConsoleKeyPressed()) failures |= 16;
        if (ConsoleReadKey() != 0) failures |= 32;
        ConsoleClose();
        return failures;
      },
      keys[0]);
  EXPECT_EQ(child.exit_code, 0);
}

TEST(ConsoleKeyboardTest, DevNullAndAClosedStandardInputNeverHaveAKey) {
  auto never = [] {
    ConsoleStart();
    int failures = 0;
    for (int i = 0; i < 5; ++i) {
      if (ConsoleKeyPressed()) failures |= 1;
    }
    ConsoleClose();
    return failures;
  };
  EXPECT_EQ(RunInChild(never, DevNull()).exit_code, 0) << "/dev/null";
  EXPECT_EQ(RunInChild(never, -1).exit_code, 0) << "closed standard input";
}

}  // namespace
