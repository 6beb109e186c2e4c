// A run that the system's memory fails (a limit on its address space, as
// `prlimit --as` or systemd's MemoryMax set it) ends with the runtime error
// report and exit code 203, as when the name store is full: no uncaught
// exception, no core dump, nothing changed on disk. Runs the programs of a
// build without sanitizers, whose shadow memory no such limit would hold.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"

namespace {

constexpr char kLastNight[] = "last night's bulletin\r\n";
constexpr char kNightBefore[] = "the night before\r\n";

using AddressSpaceTest = EditionTest;

// More records of either edition than the scan's record block (256 KiB)
// holds: that block, which the look at the user file's first bytes reads
// first, is then the largest memory a night asks for, and the last one the
// run takes before its peak.
constexpr int kUsers = 1200;

// The run with its address space limited to `bytes`, on today's date (the
// board's users are born on no day of any month; libfaketime would take
// memory of its own before the program starts).
RunResult RunLimited(const ProgramUnderTest& program, const TempBoard& board, std::uint64_t bytes) {
  ChildOptions options;
  options.working_dir = board.Root();
  options.limits = {{RLIMIT_AS, bytes}, {RLIMIT_CORE, 0}};
  const char* path = std::getenv("PATH");
  options.environment = std::vector<std::string>{
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "TZ=UTC"};
  return RunChild({program.path}, options);
}

TEST_P(AddressSpaceTest, RunningOutOfMemoryAtTheRecordBlockIsRuntimeError203) {
  // Given a board of more users than one record block holds, born in no
  // month: the scan takes a whole record block and nothing more
  WriteConfig();
  WriteUsers(std::vector<UserFields>(kUsers, UserFields{"JOHN DOE", "", "13/45/60", 10}));
  board_.Write("BDAY.TXT", kLastNight);
  board_.Write("BDAY.BAK", kNightBefore);

  // When the address space is limited to just below what a whole night takes
  // (found by halving: a generous limit lets it run, a tiny one not)
  std::uint64_t enough = std::uint64_t{256} << 20;
  std::uint64_t too_little = std::uint64_t{1} << 20;
  ASSERT_EQ(RunLimited(Program(), board_, enough).exit_code, 0);
  board_.Write("BDAY.TXT", kLastNight);
  board_.Write("BDAY.BAK", kNightBefore);
  while (enough - too_little > 4096) {
    std::uint64_t middle = too_little + (enough - too_little) / 2;
    RunResult run = RunLimited(Program(), board_, middle);
    (run.exit_code == 0 ? enough : too_little) = middle;
    board_.Write("BDAY.TXT", kLastNight);
    board_.Write("BDAY.BAK", kNightBefore);
    board_.Remove("BDAY.TXT.candles-new");
  }
  RunResult run = RunLimited(Program(), board_, too_little);

  // Then the night ends with the runtime error report where the scan takes
  // its first records, and changes nothing
  EXPECT_EQ(run.exit_code, 203) << run.output << run.error_output;
  EXPECT_EQ(run.signal_number, 0);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") +
                            ScanStart() + ProgressLine(0, kUsers) +
                            "Runtime error 203 at 0001:0034.\r\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight);
  EXPECT_EQ(board_.Read("BDAY.BAK"), kNightBefore);
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
}

// The lowest limit at which the program starts at all: below it the loader
// gives up before the program's first instruction (exit code 127, its own
// message on standard error). Found by halving between a limit that runs
// and one the loader cannot start under; the runs may change the board.
std::uint64_t LoaderMinimum(const ProgramUnderTest& program, const TempBoard& board) {
  std::uint64_t starts = std::uint64_t{256} << 20;
  std::uint64_t fails = std::uint64_t{1} << 20;
  EXPECT_NE(RunLimited(program, board, starts).exit_code, 127);
  EXPECT_EQ(RunLimited(program, board, fails).exit_code, 127);
  while (starts - fails > 4096) {
    std::uint64_t middle = fails + (starts - fails) / 2;
    (RunLimited(program, board, middle).exit_code == 127 ? fails : starts) = middle;
  }
  return starts;
}

TEST_P(AddressSpaceTest, EveryLimitAtWhichTheProgramStartsEndsWithRuntimeError203OrANight) {
  // Given a board with a bulletin and its backup, and the console of a good
  // night on it
  WriteConfig();
  WriteUsers(std::vector<UserFields>(kUsers, UserFields{"JOHN DOE", "", "13/45/60", 10}));
  auto reset_board = [this] {
    board_.Write("BDAY.TXT", kLastNight);
    board_.Write("BDAY.BAK", kNightBefore);
  };
  const std::uint64_t start = LoaderMinimum(Program(), board_);
  reset_board();
  RunResult good = RunLimited(Program(), board_, std::uint64_t{256} << 20);
  ASSERT_EQ(good.exit_code, 0) << good.output << good.error_output;
  const std::string new_bulletin = board_.Read("BDAY.TXT");
  reset_board();
  const std::string report = "Runtime error 203 at 0001:0034.\r\n";

  // When the address space is limited to each page from the loader's own
  // minimum up to the first limit that lets the night through
  const std::uint64_t most = start + (std::uint64_t{8} << 20);
  std::uint64_t limit = start;
  int reports = 0;
  for (; limit < most; limit += 4096) {
    RunResult run = RunLimited(Program(), board_, limit);
    const std::string at = "at a limit of " + std::to_string(limit) + " bytes";

    // Then every run ends with the runtime error report and changes
    // nothing, or is the good night: never a signal, never the loader's
    // failure, nothing on standard error
    ASSERT_EQ(run.signal_number, 0) << at << ": " << run.error_output;
    EXPECT_EQ(run.error_output, "") << at;
    if (run.exit_code == 0) {
      EXPECT_EQ(run.output, good.output) << at;
      EXPECT_EQ(board_.Read("BDAY.TXT"), new_bulletin) << at;
      EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight) << at;
      break;
    }
    ASSERT_EQ(run.exit_code, 203) << at << ": " << run.output;
    ++reports;
    // The console's whole lines as far as the run got, then the report; a
    // line the run was in goes out as it stood (the progress line without
    // its count, say).
    ASSERT_GE(run.output.size(), report.size()) << at;
    const std::size_t shown = run.output.size() - report.size();
    EXPECT_EQ(run.output.substr(shown), report) << at;
    const std::size_t whole_lines = run.output.rfind("\r\n", shown);
    const std::size_t lines_end = whole_lines == std::string::npos ? 0 : whole_lines + 2;
    EXPECT_EQ(run.output.substr(0, lines_end), good.output.substr(0, lines_end)) << at;
    const std::string cut_line = run.output.substr(lines_end, shown - lines_end);
    EXPECT_TRUE(cut_line.empty() || cut_line.starts_with("Processing user record: "))
        << at << ": " << cut_line;
    EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight) << at;
    EXPECT_EQ(board_.Read("BDAY.BAK"), kNightBefore) << at;
    EXPECT_EQ(board_.List(),
              (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}))
        << at;
    reset_board();
  }
  EXPECT_LT(limit, most) << "no limit up to " << most << " bytes let the night through";
  // The sweep crossed the run's memory: limits at which the program started
  // and ran out before the night was through.
  EXPECT_GT(reports, 16);
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(AddressSpaceTest);

}  // namespace
