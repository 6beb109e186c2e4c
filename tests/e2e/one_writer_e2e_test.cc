// One run at a time writes a bulletin, and only through files it made
// itself: two runs started together (cron and a sysop by hand, two nodes'
// midnight events) never leave a board without its bulletin or backup, and
// a symbolic link that another account keeps putting at every name a run
// may create never has its target written.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

constexpr char kLastNight[] = "last night's bulletin\r\n";

class OneWriterTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  OneWriterTest() : BoardTest(GetParam()) {}
};

TEST_P(OneWriterTest, OfTwoRunsStartedTogetherOneWritesAndTheOtherStopsOrFollows) {
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", kLastNight);
  const std::string held = ConsoleUpToMemoryLine(Program()) +
                           "Error:  bulletin BDAY.TXT is being written by another run.\r\n";
  const std::string held_reason =
      ReasonLine(Program(), board_.Root(), "BDAY.TXT.candles-new",
                 "held by another run, which is writing the bulletin");
  const std::string written = SuccessConsole(Program(), "BDAY.BAK", 9);
  // Wine starts a program in a good part of a second.
  const int pairs = TestingWindowsPrograms() ? 20 : 200;
  int held_seen = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    Child first = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
    ChildReaper first_reaper(first);
    Child second = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
    ChildReaper second_reaper(second);
    RunResult runs[2] = {FinishChild(first, "", 120000), FinishChild(second, "", 120000)};
    std::string what = "pair " + std::to_string(pair);

    int wrote = 0;
    for (const RunResult& run : runs) {
      if (run.exit_code == 0) {
        EXPECT_EQ(run.output, written) << what;
        EXPECT_EQ(run.error_output, "") << what;
        ++wrote;
      } else {
        EXPECT_EQ(run.exit_code, 1) << what;
        EXPECT_EQ(run.output, held) << what;
        EXPECT_EQ(run.error_output, held_reason) << what;
        ++held_seen;
      }
    }
    EXPECT_GE(wrote, 1) << what;
    // The bulletin and a backup are there, whole, and nothing else.
    EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false)) << what;
    std::string backup = board_.Read("BDAY.BAK");
    EXPECT_TRUE(backup == LakesideBulletin(false) || (pair == 0 && backup == kLastNight))
        << what;
    EXPECT_EQ(board_.List(),
              (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}))
        << what;
    if (HasFailure()) break;
  }
  // Whether two runs started together meet depends on how busy the machine
  // is; the next test makes them meet.
  RecordProperty("held_runs", held_seen);
}

TEST_P(OneWriterTest, ARunStartedWhileAnotherScansEndsAtOnceAndChangesNothing) {
  WriteConfig();
  board_.Write("BDAY.TXT", kLastNight);
  // Given a first run in the middle of a long scan (a sparse user file of
  // empty records): it has made its new bulletin's file and holds it
  board_.MakeDir("bbs/mwork");
  board_.Write(kUserFile, "");
  std::filesystem::resize_file(board_.Path(kUserFile), std::uint64_t{16} << 30);
  Child first = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
  ChildReaper first_reaper(first);
  std::string first_output;
  ASSERT_TRUE(ReadOutputUntil(first, &first_output,
                              ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") +
                                  ScanStart(),
                              60000))
      << first_output;

  // When a second run starts
  RunResult second = Run();

  // Then it ends with the held line and its reason, and leaves the first
  // run's file and the bulletin alone
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.output, ConsoleUpToMemoryLine(Program()) +
                               "Error:  bulletin BDAY.TXT is being written by another run.\r\n");
  EXPECT_EQ(second.error_output,
            ReasonLine(Program(), board_.Root(), "BDAY.TXT.candles-new",
                       "held by another run, which is writing the bulletin"));
  EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "BDAY.TXT.candles-new", "bbs",
                                                     "candles.cfg"}));
  // (A Windows program dies with its runner's process group.)
  kill(-first.pid, SIGKILL);
  RunResult killed = FinishChild(first, first_output, 60000);
  EXPECT_EQ(killed.signal_number, SIGKILL) << "the first run's scan ended before the second run";
}

TEST_P(OneWriterTest, ALinkPutAtEveryNameARunMayCreateNeverHasItsTargetWritten) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS(
      "symbolic links are POSIX's here; Windows makes them for administrators only");
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", kLastNight);
  // Given a file outside the board that a link may point at
  TempBoard elsewhere;
  elsewhere.Write("secret", "not the bulletin's\n");
  elsewhere.Chmod("secret", 0600);
  elsewhere.AgeFile("secret");
  const FileStamp secret = elsewhere.Stamp("secret");
  const std::string target = elsewhere.Path("secret");

  // And another process that puts a link to it at every name a run may
  // make, again and again, wherever the name is free
  const std::vector<std::string> names = {
      board_.Path("BDAY.TXT.candles-new"), board_.Path("BDAY.TXT.candles-old"),
      board_.Path("BDAY.BAK"), board_.Path("BDAY.TXT")};
  ChildOptions quiet;
  quiet.stdout_target = OutputTarget::kInherit;
  quiet.stderr_target = OutputTarget::kInherit;
  Child planter = StartChild(
      [&] {
        for (;;) {
          for (const std::string& name : names) symlink(target.c_str(), name.c_str());
        }
        return 0;
      },
      quiet);
  ChildReaper planter_reaper(planter);
  ASSERT_EQ(planter.start_error, "");

  // When the board's nights run as root, one after another
  const int nights = 200;
  int written = 0;
  std::map<std::string, int> refusals;  // each error line, with how often it came
  for (int night = 0; night < nights; ++night) {
    Child run = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
    ChildReaper run_reaper(run);
    RunResult result = FinishChild(run, "", 120000);
    std::string what = "night " + std::to_string(night);
    // Then each night writes its bulletin, or finds a name taken and says so
    if (result.exit_code == 0) {
      EXPECT_EQ(result.error_output, "") << what;
      ++written;
    } else {
      EXPECT_EQ(result.exit_code, 1) << what << ": " << result.output;
      std::size_t error = result.output.find("Error:  bulletin BDAY.TXT could not be ");
      EXPECT_NE(error, std::string::npos) << what << ": " << result.output;
      // And standard error names the board's file that was in the way
      const std::string on_the_board = Program().name + ": " + board_.Root() + "/";
      bool named = result.error_output.rfind(on_the_board, 0) == 0;
      EXPECT_TRUE(named) << what << ": " << result.error_output;
      if (error != std::string::npos && named) {
        ++refusals[result.output.substr(error) + result.error_output.substr(on_the_board.size())];
      }
    }
    // And the link's target is never written
    EXPECT_EQ(elsewhere.Stamp("secret"), secret) << what;
    if (HasFailure()) break;
  }
  KillChild(planter);
  // How many nights got past the planter depends on how the machine shares
  // its cores between the two; on a busy machine it may be none. Whatever
  // the links left behind, the first night after them writes its bulletin.
  Child after = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
  ChildReaper after_reaper(after);
  RunResult last = FinishChild(after, "", 120000);
  EXPECT_EQ(last.exit_code, 0) << last.output << last.error_output << "\nnights written with "
                               << "the planter: " << written << " of " << nights << ", refusals: "
                               << ::testing::PrintToString(refusals);
  EXPECT_EQ(last.error_output, "");
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(elsewhere.Stamp("secret"), secret);
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(OneWriterTest);

}  // namespace
