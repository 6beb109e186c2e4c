// Valgrind's memcheck on whole runs of the built programs (a build without
// sanitizers): a complete run of each program, and the ways a run ends
// early, must report no memory errors and leak nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/board_test.h"
#include "pty/worked_example.h"

namespace {

constexpr char kValgrind[] = "/usr/bin/valgrind";

// Memory errors and definite, indirect and possible leaks give exit code 99.
const std::vector<std::string> kMemcheck = {
    "--error-exitcode=99", "--leak-check=full",
    "--errors-for-leak-kinds=definite,indirect,possible", "--quiet"};

class ValgrindTest : public EditionTest {
 protected:
  // Runs the program under memcheck in the board's root.
  RunResult RunUnderMemcheck(RunOptions options = {}) {
    std::vector<std::string> args = kMemcheck;
    args.push_back(Program().path);
    RunResult run = RunCandles(kValgrind, board_.Root(), args, kFriday3May1996, std::move(options));
    EXPECT_FALSE(run.timed_out);
    return run;
  }

  void WriteExampleBoard() {
    WriteConfig();
    std::vector<UserSpec> users = WorkedExampleUsers();
    for (const UserSpec& user : UnlistedUsers()) users.push_back(user);
    WriteUsers(users);
  }
};

TEST_P(ValgrindTest, CompleteRunIsClean) {
  WriteExampleBoard();
  RunResult run = RunUnderMemcheck();
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(run.output, WorkedExampleLog(Program(), 13));
  EXPECT_EQ(board_.Read("BDAY.TXT"), WorkedExampleBulletin(false));
}

TEST_P(ValgrindTest, EarlyEndsAreClean) {
  // Abort by key with a backup to put back.
  WriteExampleBoard();
  board_.Write("BDAY.TXT", "old\r\n");
  RunOptions key;
  key.stdin_source = StdinSource::kPipe;
  key.stdin_bytes = "x";
  RunResult aborted = RunUnderMemcheck(key);
  EXPECT_EQ(aborted.exit_code, 1) << aborted.error_output;
  EXPECT_EQ(board_.Read("BDAY.TXT"), "old\r\n");

  // The heap budget runs out (runtime error 203).
  WriteUsers(std::vector<UserSpec>(2286, UserSpec{"JANE DOE", "Jane", "05/03/70", 10}));
  RunResult exhausted = RunUnderMemcheck();
  EXPECT_EQ(exhausted.exit_code, 203) << exhausted.error_output;

  // The last record is incomplete.
  WriteUsers(WorkedExampleUsers(), std::string(100, 'x'));
  RunResult short_record = RunUnderMemcheck();
  EXPECT_EQ(short_record.exit_code, 1) << short_record.error_output;
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(ValgrindTest);

}  // namespace
