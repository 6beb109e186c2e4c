// What each system makes of a board: a code-page-437 byte in a path is the
// same character on disk everywhere it can be (the raw byte on Linux, é on
// Windows), a user file of more than 4 GiB counts all its records, and on
// Windows the read-only attribute that Windows' own attrib sets keeps the
// previous bulletin.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

using PlatformTest = EditionTest;

// "é" as the file system under test spells it: the code-page-437 byte on
// Linux, UTF-8 where wine puts a Windows name on a Linux disk.
std::string EAcuteOnDisk() { return TestingWindowsPrograms() ? "\xC3\xA9" : "\x82"; }

TEST_P(PlatformTest, Byte0x82InThePathsIsEAcuteOnDisk) {
  ConfigLines config;
  config.bulletin_path = "CAF\x82\\BDAY.TXT";
  config.main_dir = "B\x82" "BBS";
  WriteConfig(config);
  board_.MakeDir("CAF" + EAcuteOnDisk());
  WriteUsers(LakesideUsers(), "", "B" + EAcuteOnDisk() + "BBS/mwork/users.dat");

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  // The console shows the name as the configuration has it: CP437 bytes.
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", 9, "CAF\x82\\BDAY.TXT"));
  EXPECT_EQ(board_.List("CAF" + EAcuteOnDisk()), std::vector<std::string>{"BDAY.TXT"});
  EXPECT_EQ(board_.Read("CAF" + EAcuteOnDisk() + "/BDAY.TXT"), LakesideBulletin(false));
}

// Another program that reads the bulletin may hold it without sharing its
// deletion (Windows' sharing rules): the run waits for it to let go, then
// keeps the old bulletin as the backup and puts the new one in its place.
// The wait is a pause of the program's, on the test's date as on any other.
TEST_P(PlatformTest, ABulletinHeldByAnotherProgramForAMomentIsWaitedFor) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "Windows' sharing of an open file";
  const char* holder_path = std::getenv("CANDLES_WIN32_HOLD_HELPER");
  ASSERT_TRUE(holder_path != nullptr && *holder_path != '\0') << "needs CANDLES_WIN32_HOLD_HELPER";
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");
  // Given another program that holds the bulletin for three seconds
  Child holder = StartCandles(holder_path, board_.Root(), {"BDAY.TXT", "3000"}, kFriday3May1996);
  ChildReaper holder_reaper(holder);
  std::string holder_output;
  ASSERT_TRUE(ReadOutputUntil(holder, &holder_output, "holding", 60000)) << holder_output;

  // When a run starts meanwhile
  RunResult run = Run();
  RunResult held = FinishChild(holder, holder_output, 60000);

  // Then it writes its bulletin once the other program has let go
  EXPECT_EQ(held.exit_code, 0) << held.output << held.error_output;
  EXPECT_EQ(run.exit_code, 0) << run.output << run.error_output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), "last night's bulletin\r\n");
}

// A configuration path with a character outside ASCII, given on the
// command line, reaches the program whole: on Windows as the code-page-437
// byte of the character (the program takes the wide command line), on
// Linux as the bytes it was given.
TEST_P(PlatformTest, ANonAsciiConfigurationPathOnTheCommandLineArrivesWhole) {
  const std::string on_disk = "b\xC3\xB6rd.cfg";  // "bord.cfg" with o-umlaut, in UTF-8
  WriteConfig(ConfigLines{}, on_disk);
  WriteUsers(LakesideUsers());

  RunResult run = Run({on_disk});

  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string shown = TestingWindowsPrograms() ? "b\x94rd.cfg" : on_disk;
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program(), shown) + ScanStart() +
                            ProgressLine(9, 9) + "\r\n" + ClosingReport("BDAY.TXT"));
}

// A key waiting in standard input ends the run at its first record, after
// the progress line has shown the total.
TEST_P(PlatformTest, AUserFileOfMoreThan4GiBCountsAllItsRecords) {
  WriteConfig();
  // 2^32 bytes of empty records before the board's nine, made sparse by
  // extending the file: past the reach of 32-bit lengths, signed or not, by
  // the board's nine records. (Not watched by the
  // fixture, which would read it whole; its size and time are checked here.)
  const std::string users = UserFileBytes(Layout(), LakesideUsers());
  const std::uint64_t gap = std::uint64_t{1} << 32;
  board_.Write(kUserFile, "");
  std::filesystem::resize_file(board_.Path(kUserFile), gap);
  {
    std::ofstream out(board_.Path(kUserFile), std::ios::binary | std::ios::app);
    out.write(users.data(), static_cast<std::streamsize>(users.size()));
    ASSERT_TRUE(out.good());
  }
  board_.AgeFile(kUserFile);
  const auto size_before = std::filesystem::file_size(board_.Path(kUserFile));
  const auto time_before = std::filesystem::last_write_time(board_.Path(kUserFile));
  ASSERT_EQ(size_before, gap + users.size());
  const int records = static_cast<int>(size_before / Layout().record_size_bytes);
  RunOptions options;
  options.stdin_source = StdinSource::kFile;
  options.stdin_bytes = "q";

  RunResult run = Run({}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + ScanStart() + ProgressLine(0, records) +
                            "\r\n\r\nProgram aborted.\r\n");
  EXPECT_EQ(std::filesystem::file_size(board_.Path(kUserFile)), size_before);
  EXPECT_EQ(std::filesystem::last_write_time(board_.Path(kUserFile)), time_before);
}

// Sets the read-only attribute with Windows' attrib, run like the program.
void AttribReadOnly(const TempBoard& board, const std::string& name) {
  std::string command = "cd '" + board.Root() + "' && '" +
                        std::getenv("CANDLES_PROGRAM_RUNNER") + "' attrib +r '" + name + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_P(PlatformTest, ABulletinMadeReadOnlyByAttribIsKept) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "the attrib command is Windows'";
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");
  AttribReadOnly(board_, "BDAY.TXT");
  FileStamp before = board_.Stamp("BDAY.TXT");

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) +
                            "Error:  bulletin BDAY.TXT could not be created.\r\n");
  EXPECT_EQ(board_.Stamp("BDAY.TXT"), before);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"}));
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(PlatformTest);

}  // namespace
