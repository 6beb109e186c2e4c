// Valgrind's memcheck on whole runs of the built programs (a build without
// sanitizers): a complete run of each program, and the ways a run ends
// early, must report no memory errors and leak nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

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

  // The Lakeside board's listed users, then its unlisted ones.
  void WriteLakesideBoard() {
    WriteConfig();
    std::vector<UserFields> users = LakesideListedUsers();
    for (const UserFields& user : LakesideUnlistedUsers()) users.push_back(user);
    WriteUsers(users);
  }
};

TEST_P(ValgrindTest, CompleteRunIsClean) {
  WriteLakesideBoard();
  RunResult run = RunUnderMemcheck();
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", 17));
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
}

TEST_P(ValgrindTest, EarlyEndsAreClean) {
  // Abort by key with a previous bulletin to keep.
  WriteLakesideBoard();
  board_.Write("BDAY.TXT", "old\r\n");
  RunOptions key;
  key.stdin_source = StdinSource::kPipe;
  key.stdin_bytes = "x";
  RunResult aborted = RunUnderMemcheck(key);
  EXPECT_EQ(aborted.exit_code, 1) << aborted.error_output;
  EXPECT_EQ(board_.Read("BDAY.TXT"), "old\r\n");

  // The heap budget runs out (runtime error 203).
  WriteUsers(std::vector<UserFields>(2286, UserFields{"JANE DOE", "Jane", "05/03/70", 10}));
  RunResult exhausted = RunUnderMemcheck();
  EXPECT_EQ(exhausted.exit_code, 203) << exhausted.error_output;

  // The last record is incomplete.
  WriteUsers(LakesideListedUsers(), std::string(100, 'x'));
  RunResult short_record = RunUnderMemcheck();
  EXPECT_EQ(short_record.exit_code, 1) << short_record.error_output;
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(ValgrindTest);

}  // namespace
