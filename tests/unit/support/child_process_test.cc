// The shared child-process code of the test suites: what each kind of
// standard stream gives the child, how an end is reported (exit code,
// signal, stop, timeout), and the child's directory, environment and
// limits. Every other suite starts its children through it, so a fault here
// would show there only as a puzzling failure.
#include "support/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_date.h"
#include "unit/real_host_support.h"

namespace {

// In the child: copies standard input to standard output; 3 when standard
// input cannot be read at all.
int CopyStandardInput() {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) return errno == EBADF ? 3 : 4;
    if (write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)) != got) return 5;
  }
}

TEST(ChildProcessTest, EachStandardInputGivesTheChildItsBytes) {
  unit::TempDir dir;
  dir.Write("input.txt", "from a named file\n");
  std::string large(300000, 'k');  // more than a pipe holds: fed while the child reads
  const struct {
    const char* what;
    StdinSource source;
    std::string bytes;
    std::string path;
    int exit_code;
    std::string output;
  } cases[] = {
      {"/dev/null", StdinSource::kDevNull, "", "", 0, ""},
      {"pipe", StdinSource::kPipe, "q", "", 0, "q"},
      {"empty pipe", StdinSource::kPipe, "", "", 0, ""},
      {"large pipe", StdinSource::kPipe, large, "", 0, large},
      {"file", StdinSource::kFile, "in a file\n", "", 0, "in a file\n"},
      {"path", StdinSource::kPath, "", dir.Path("input.txt"), 0, "from a named file\n"},
      {"closed", StdinSource::kClosed, "", "", 3, ""},
  };
  for (const auto& c : cases) {
    ChildOptions options;
    options.stdin_source = c.source;
    options.stdin_bytes = c.bytes;
    options.stdin_path = c.path;
    ChildResult result = RunChild(CopyStandardInput, options);
    EXPECT_EQ(result.start_error, "") << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    EXPECT_TRUE(result.output == c.output) << c.what << ": " << result.output.size() << " bytes";
  }
  ChildOptions missing;
  missing.stdin_source = StdinSource::kPath;
  missing.stdin_path = dir.Path("absent.txt");
  ChildResult not_started = RunChild(CopyStandardInput, missing);
  EXPECT_NE(not_started.start_error, "") << "a missing input file starts nothing";
  EXPECT_EQ(not_started.exit_code, -1);
}

TEST(ChildProcessTest, OutputsAreCapturedApartAndDevFullRefusesWrites) {
  auto write_both = [] {
    bool out_ok = write(STDOUT_FILENO, "out", 3) == 3;
    bool err_ok = write(STDERR_FILENO, "err", 3) == 3;
    return (out_ok ? 0 : 1) + (err_ok ? 0 : 2);
  };
  ChildResult captured = RunChild(write_both, ChildOptions{});
  EXPECT_EQ(captured.exit_code, 0);
  EXPECT_EQ(captured.output, "out");
  EXPECT_EQ(captured.error_output, "err");

  ChildOptions full;
  full.stdout_target = OutputTarget::kDevFull;
  ChildResult refused = RunChild(write_both, full);
  EXPECT_EQ(refused.exit_code, 1) << "the write on /dev/full fails, the one on the pipe does not";
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.error_output, "err");
}

TEST(ChildProcessTest, ExitCodesSignalsAndStartFailures) {
  unit::TempDir dir;
  ChildResult seven = RunChild([] { return 7; }, ChildOptions{});
  EXPECT_EQ(seven.exit_code, 7);
  EXPECT_EQ(seven.signal_number, 0);

  ChildResult killed = RunChild(
      [] {
        raise(SIGTERM);
        return 0;
      },
      ChildOptions{});
  EXPECT_EQ(killed.exit_code, 128 + SIGTERM);
  EXPECT_EQ(killed.signal_number, SIGTERM);

  ChildResult no_program = RunChild({dir.Path("no-such-program")}, ChildOptions{});
  EXPECT_EQ(no_program.exit_code, 127);
  ChildOptions no_dir;
  no_dir.working_dir = dir.Path("no-such-directory");
  EXPECT_EQ(RunChild([] { return 0; }, no_dir).exit_code, 126);
}

TEST(ChildProcessTest, ProgramsGetTheirDirectoryEnvironmentAndLimits) {
  unit::TempDir dir;
  std::string sh = FindOnPath("sh");
  ASSERT_NE(sh, "");
  EXPECT_EQ(FindOnPath("no-such-program-anywhere"), "");

  ChildOptions options;
  options.working_dir = dir.path();
  options.environment = std::vector<std::string>{"ONLY=this"};
  ChildResult run = RunChild({sh, "-c", "pwd; echo \"$ONLY|$HOME\""}, options);
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(run.output, dir.path() + "\nthis|\n");

  // A file-size limit with its signal ignored: the write past it fails.
  ChildOptions limited;
  limited.working_dir = dir.path();
  limited.limits.push_back({RLIMIT_FSIZE, 10});
  limited.signals.push_back({SIGXFSZ, true});
  ChildResult capped = RunChild(
      [] {
        std::FILE* file = std::fopen("big", "wb");
        if (file == nullptr) return 2;
        std::size_t written = std::fwrite("0123456789ABCDEF", 1, 16, file);
        bool flushed = std::fflush(file) == 0;
        std::fclose(file);
        return written == 16 && flushed ? 0 : 1;
      },
      limited);
  EXPECT_EQ(capped.exit_code, 1);
  EXPECT_EQ(dir.Size("big"), 10u);
}

TEST(ChildProcessTest, ATimeoutKillsTheChildAndItsGroup) {
  unit::TempDir dir;
  std::string sh = FindOnPath("sh");
  ASSERT_NE(sh, "");
  ChildOptions options;
  options.own_process_group = true;
  options.timeout_ms = 300;
  auto started = std::chrono::steady_clock::now();
  // The shell's child keeps standard output open: only killing the whole
  // group ends the wait.
  ChildResult run = RunChild({sh, "-c", "sleep 60 & sleep 60"}, options);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(run.timed_out);
  EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(ChildProcessTest, AStopEndsTheWaitWhenAskedFor) {
  ChildOptions options;
  options.stdout_target = OutputTarget::kInherit;
  options.stderr_target = OutputTarget::kInherit;
  Child child = StartChild(
      [] {
        raise(SIGSTOP);
        return 0;
      },
      options);
  ASSERT_EQ(child.start_error, "");
  ChildEnd stopped = WaitChild(child, 30000, /*report_stops=*/true);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.ended);
  EXPECT_GT(child.pid, 0) << "a stopped child is still there";
  KillChild(child);
  EXPECT_EQ(child.pid, -1);
  EXPECT_FALSE(WaitChild(child, 0).ended) << "nothing is left to wait for";
}

// A program under a fake date sees that day; libfaketime's entries for its
// process are gone once it has ended, however it ended: by itself, by a
// signal of its own, killed, or after replacing itself by exec (which
// leaves them behind even when the last program exits normally). An entry
// of that name that was there before the child started (a stale one of an
// earlier process with its id) is not the child's and stays.
TEST(ChildProcessTest, AFakeDateGivesThatDayAndLeavesNothingBehind) {
  if (LibFaketimePath().empty()) GTEST_SKIP() << "libfaketime is not installed";
  std::string sh = FindOnPath("sh");
  std::string date = FindOnPath("date");
  ASSERT_NE(sh, "");
  ASSERT_NE(date, "");
  const struct {
    const char* what;
    std::vector<std::string> argv;
    bool killed;    // killed by the test once libfaketime's entries are there
    int exit_code;  // when not killed
    std::string output;
  } cases[] = {
      {"the date", {date, "+%F %T"}, false, 0, "2024-02-29 08:00:00\n"},
      {"an exec", {sh, "-c", "exec " + date + " +%F"}, false, 0, "2024-02-29\n"},
      {"its own signal", {sh, "-c", "kill -TERM $$"}, false, 128 + SIGTERM, ""},
      {"killed", {sh, "-c", "sleep 60"}, true, 0, ""},
  };
  for (const auto& c : cases) {
    ChildOptions options;
    options.fake_date = "2024-02-29 08:00:00";
    options.environment = std::vector<std::string>{"TZ=UTC"};
    options.own_process_group = true;
    Child child = StartChild(c.argv, options);
    ASSERT_EQ(child.start_error, "") << c.what;
    const pid_t pid = child.pid;
    const std::vector<std::string> own = child.fake_date_entries;
    if (c.killed) {
      // libfaketime makes its entries before the program's own code runs.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (access(FakeDateEntries(pid)[0].c_str(), F_OK) != 0 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(access(FakeDateEntries(pid)[0].c_str(), F_OK), 0) << c.what;
      KillChild(child);
    }
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = read(child.output_reader, buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(got));
    }
    close(child.output_reader);
    close(child.error_reader);
    if (c.killed) {
      EXPECT_EQ(child.pid, -1) << c.what << ": reaped";
    } else {
      ChildEnd end = WaitChild(child, 30000);
      EXPECT_TRUE(end.ended) << c.what;
      EXPECT_EQ(end.exit_code, c.exit_code) << c.what;
    }
    EXPECT_EQ(output, c.output) << c.what;
    for (const std::string& entry : FakeDateEntries(pid)) {
      if (std::find(own.begin(), own.end(), entry) != own.end()) {
        EXPECT_NE(access(entry.c_str(), F_OK), 0) << c.what << ": " << entry << " is left";
      } else {
        EXPECT_EQ(access(entry.c_str(), F_OK), 0) << c.what << ": " << entry << " was there before";
      }
    }
  }
}

}  // namespace
