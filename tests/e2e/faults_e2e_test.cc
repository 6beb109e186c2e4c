// Real faults on a board: a full disk while the bulletin is written, bad
// user files, bulletin paths and files that cannot be used. A bad night
// must never cost the board its previous bulletin or its user file (the
// fixture checks the user file after every test).
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

namespace {

const std::string kLastNight = "last night's bulletin\r\n";
const std::string kNightBefore = "the night before\r\n";
const std::string kWrittenError = "Error:  bulletin BDAY.TXT could not be written.\r\n";

using FaultTest = EditionTest;

// The file-size limit stops the bulletin part way: the Lakeside bulletin is
// longer than this.
constexpr std::uint64_t kDiskFullAtBytes = 1000;

// A disk that fills up while the bulletin is written changes nothing; a
// bulletin that fits under the limit is written as usual.
TEST_P(FaultTest, TheFileSizeLimitFailsTheBulletinOrLetsItThrough) {
  ASSERT_GT(LakesideBulletin(false).size(), kDiskFullAtBytes);
  const struct {
    const char* what;
    bool previous;  // last night's bulletin and the night before's backup are there
    std::uint64_t limit;
    // The signal of the file-size limit left to its default as in a shell
    // after `ulimit -f`, instead of ignored beforehand.
    bool signal_default;
    int exit_code;
    std::string console_end;  // after the progress line
    std::vector<std::string> listed;
    std::string bulletin, backup;  // "": none
  } cases[] = {
      {"disk full, the signal ignored", true, kDiskFullAtBytes, false, 1, kWrittenError,
       {"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}, kLastNight, kNightBefore},
      {"disk full, the signal at its default", true, kDiskFullAtBytes, true, 1, kWrittenError,
       {"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}, kLastNight, kNightBefore},
      {"disk full without a previous bulletin", false, kDiskFullAtBytes, false, 1, kWrittenError,
       {"bbs", "candles.cfg"}, "", ""},
      {"a bulletin within the limit", false, LakesideBulletin(false).size(), false, 0,
       ClosingReport("BDAY.TXT"), {"BDAY.TXT", "bbs", "candles.cfg"}, LakesideBulletin(false),
       ""},
  };
  for (const auto& c : cases) {
    // A Windows program knows no file-size signal (wine takes it for a crash).
    if (c.signal_default && TestingWindowsPrograms()) continue;
    WriteConfig();
    WriteUsers(LakesideUsers());
    board_.Remove("BDAY.TXT");
    board_.Remove("BDAY.BAK");
    if (c.previous) {
      board_.Write("BDAY.TXT", kLastNight);
      board_.Write("BDAY.BAK", kNightBefore);
    }
    RunOptions options;
    options.file_size_limit_bytes = c.limit;
    options.file_size_signal_default = c.signal_default;

    RunResult run = Run({}, kFriday3May1996, options);

    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) +
                              (c.previous ? BackupNotice("BDAY.BAK") : "") + ScanStart() +
                              ProgressLine(9, 9) + "\r\n" + c.console_end)
        << c.what;
    EXPECT_EQ(board_.List(), c.listed) << c.what;
    for (const auto& [name, bytes] : {std::pair{"BDAY.TXT", c.bulletin}, {"BDAY.BAK", c.backup}}) {
      if (bytes.empty()) {
        EXPECT_FALSE(board_.Exists(name)) << c.what << ": " << name;
      } else {
        EXPECT_EQ(board_.Read(name), bytes) << c.what << ": " << name;
      }
    }
  }
}

// Names and dates are bytes: CP437 letters, bytes above 0x7F, NULs inside
// fields and fields without any NUL reach the bulletin unchanged, and the
// birth-date tests look at the stored bytes.
TEST_P(FaultTest, HighBytesAndNulsPassThroughUnchanged) {
  const std::string umlauts = "J\x94RG M\x9A\x84LLER";          // 12 bytes
  const std::string full_name(Layout().real_name.width, '\xDB');  // no NUL in the field
  WriteConfig();
  WriteUsers({
      {umlauts, "", "05/03/60", 10},
      {std::string("\xFF\xFE\x80\0HIDDEN", 10), "", std::string("05/03\0\xFF\xFE\x80", 9), 10},
      {full_name, "", "05/21/\xE9\xE9\xE9", 10},
      {"NUL AT THREE", "", std::string("05\0" "09/60", 8), 10},
      {"NEVER", "", std::string("\0\0/03/60", 8), 10},
      {"", "", "05/03/60", 10},
  });

  RunResult run = Run();

  ASSERT_EQ(run.exit_code, 0);
  const std::string frame = "\xC4\xC4\xC4\xC4\xC4\xC4";
  std::vector<std::string> lines = LakesideHeading(false);
  std::vector<std::string> today = {
      // An empty name is filed like any other, first in byte order.
      Indented(12, std::string(41, '.') + "Happy birthday!"),
      Indented(12, umlauts + std::string(29, '.') + "Happy birthday!"),
      Indented(12, "\xFF\xFE\x80" + std::string(38, '.') + "Happy birthday!"),
      "",
      Indented(31, "3 birthdays today!"),
      "",
  };
  lines.insert(lines.end(), today.begin(), today.end());
  for (const std::string& line : LakesideMonthHeading(false, false)) lines.push_back(line);
  std::vector<std::string> month = {
      // The day heading takes its digits from the date cut at its NUL.
      Indented(30, frame + " May th " + frame),
      "",
      Indented(34, "NUL AT THREE"),
      "",
      Indented(29, frame + " May 21st " + frame),
      "",
      Indented(25, std::string(31, '\xDB')),
      "",
      Indented(26, "2 birthdays left this month!"),
      "",
  };
  lines.insert(lines.end(), month.begin(), month.end());
  for (const std::string& line : FooterLines(false)) lines.push_back(line);
  EXPECT_EQ(board_.Read("BDAY.TXT"), CrLfLines(lines));
}

// A user file of whole records but nothing else: no records, the bulletin
// says so.
TEST_P(FaultTest, ZeroLengthUserFileIsAnEmptyBoard) {
  WriteConfig();
  WriteUserFileBytes("");

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", 0));
  EXPECT_EQ(SectionUnder(board_.Read("BDAY.TXT"), "Today's birthdays on"),
            (std::vector<std::string>{"", Indented(29, "- no parties today :( -"), ""}));
}

// One byte short of a whole record: the whole records are scanned, then the
// read error, and the previous bulletin stays where it is.
TEST_P(FaultTest, LastRecordOneByteShort) {
  WriteConfig();
  std::string bytes = UserFileBytes(Layout(), LakesideUsers());
  bytes.pop_back();
  WriteUserFileBytes(bytes);
  board_.Write("BDAY.TXT", kLastNight);

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") + ScanStart() +
                            Overwritten(ProgressLine(8, 8), 25,
                                        "Error:  problem reading users.dat") +
                            "\r\n");
  EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight);
  EXPECT_FALSE(board_.Exists("BDAY.BAK"));
}

// A bulletin name that is a dangling symbolic link is an entry that is
// there: it becomes the backup, link and all, and the new bulletin takes
// its place; the link's target is never made.
TEST_P(FaultTest, ADanglingLinkAtTheBulletinsNameBecomesTheBackup) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("symbolic links are POSIX's here");
  WriteConfig();
  WriteUsers(LakesideUsers());
  ASSERT_EQ(symlink("nowhere.txt", board_.Path("BDAY.TXT").c_str()), 0);

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  struct stat backup;
  ASSERT_EQ(lstat(board_.Path("BDAY.BAK").c_str(), &backup), 0);
  EXPECT_TRUE(S_ISLNK(backup.st_mode));
  char target[64] = {};
  EXPECT_EQ(readlink(board_.Path("BDAY.BAK").c_str(), target, sizeof target - 1), 11);
  EXPECT_STREQ(target, "nowhere.txt");
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
}

// A file of the board before the run, and what must be there after it.
struct BoardFile {
  std::string name;
  std::string bytes;
  mode_t mode = 0644;
};

const std::string kLong79 = std::string(75, 'L') + ".TXT";
const std::string kLong85 = std::string(81, 'L') + ".TXT";
const std::string kLong85OnDisk(79, 'L');  // the name cut to 79 characters

struct BulletinCase {
  const char* name;
  std::string bulletin_path;
  std::vector<BoardFile> before;
  // Creation refused: the console ends with the creation error after
  // `notice` (the backup notice or nothing), exit code 1, and every file
  // is as it was. Otherwise the run succeeds.
  bool refused;
  std::string backup_name;  // the backup the console names, or ""
  // After a successful run: where the new bulletin is, and the files that
  // hold the previous bulletin.
  std::string bulletin_on_disk;
  std::vector<BoardFile> after;
};

std::vector<BulletinCase> BulletinCases() {
  return {
      // A read-only bulletin counts as absent: no backup, and it cannot be
      // created over.
      {"ReadOnlyBulletin", "BDAY.TXT", {{"BDAY.TXT", kLastNight, 0444}}, true, "", "", {}},
      // The old backup cannot be deleted, so the rename onto it fails.
      {"ReadOnlyOldBackup",
       "BDAY.TXT",
       {{"BDAY.TXT", kLastNight}, {"BDAY.BAK", kNightBefore, 0444}},
       true,
       "BDAY.BAK",
       "",
       {}},
      {"MissingDirectory", "NOSUCH\\BDAY.TXT", {}, true, "", "", {}},
      {"MissingDirectoryWithSlash", "nosuch/BDAY.TXT", {}, true, "", "", {}},
      {"OneCharacter", "B", {{"B", kLastNight}}, false, "BAK", "B", {{"BAK", kLastNight}}},
      // The backup's name would reach into the folder part: "TXBAK" beside
      // the folder TXT, a file of another program here.
      {"OneCharacterInAFolder",
       "TXT\\T",
       {{"TXT/T", kLastNight}, {"TXBAK", kNightBefore}},
       true,
       "",
       "",
       {}},
      {"TwoCharactersInAFolder", "TXT\\BT", {{"TXT/BT", kLastNight}}, true, "", "", {}},
      {"TwoCharacters", "BT", {{"BT", kLastNight}}, false, "BAK", "BT", {{"BAK", kLastNight}}},
      {"OneCharacterNew", "B", {}, false, "", "B", {}},
      {"SeventyNine", kLong79, {{kLong79, kLastNight}}, false,
       std::string(75, 'L') + ".BAK", kLong79, {{std::string(75, 'L') + ".BAK", kLastNight}}},
      // Cut to 79 characters, the backup name is the bulletin's own name.
      {"EightyFiveExisting", kLong85, {{kLong85OnDisk, kLastNight}}, true, "", "", {}},
      // A name that cannot have a backup is refused on the first night
      // too, which makes none: the second night could not.
      {"EightyFiveNew", kLong85, {}, true, "", "", {}},
      {"EndsInBak", "BDAY.BAK", {{"BDAY.BAK", kLastNight}}, true, "", "", {}},
      {"EndsInBakLowerCase", "bday.bak", {{"bday.bak", kLastNight}}, true, "", "", {}},
      {"EndsInBakOtherCaseOnDisk", "bday.bak", {{"BDAY.BAK", kLastNight}}, true, "", "", {}},
      {"EndsInBakNew", "BDAY.BAK", {}, true, "", "", {}},
      {"EndsInBakLowerCaseNew", "new.bak", {}, true, "", "", {}},
      {"OneCharacterInAFolderNew", "TXT\\T", {{"TXT/OTHER.TXT", kNightBefore}}, true, "", "", {}},
      {"TwoCharactersInAFolderNew", "TXT\\BT", {{"TXT/OTHER.TXT", kNightBefore}}, true, "", "",
       {}},
  };
}

class BulletinPathTest
    : public BoardTest,
      public ::testing::WithParamInterface<std::tuple<ProgramUnderTest, BulletinCase>> {
 protected:
  BulletinPathTest() : BoardTest(std::get<0>(GetParam())) {}
};

TEST_P(BulletinPathTest, NeverLosesThePreviousBulletin) {
  const BulletinCase& c = std::get<1>(GetParam());
  ConfigLines config;
  config.bulletin_path = c.bulletin_path;
  WriteConfig(config);
  WriteUsers(LakesideUsers());
  for (const BoardFile& file : c.before) {
    board_.Write(file.name, file.bytes);
    board_.AgeFile(file.name);
    board_.Chmod(file.name, file.mode);
  }
  std::vector<std::string> entries_before = board_.List();
  std::vector<FileStamp> stamps_before;
  for (const BoardFile& file : c.before) stamps_before.push_back(board_.Stamp(file.name));

  RunResult run = Run();

  std::string notice = c.backup_name.empty() ? "" : BackupNotice(c.backup_name);
  if (c.refused) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + notice + "Error:  bulletin " +
                              c.bulletin_path + " could not be created.\r\n");
    EXPECT_EQ(board_.List(), entries_before);
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      EXPECT_EQ(board_.Stamp(c.before[i].name), stamps_before[i]) << c.before[i].name;
    }
    return;
  }
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), c.backup_name, 9, c.bulletin_path));
  EXPECT_EQ(board_.Read(c.bulletin_on_disk), LakesideBulletin(false));
  for (const BoardFile& file : c.after) EXPECT_EQ(board_.Read(file.name), file.bytes) << file.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinPathTest,
    ::testing::Combine(::testing::ValuesIn(BothPrograms()), ::testing::ValuesIn(BulletinCases())),
    [](const auto& info) {
      return ProgramName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(FaultTest);

}  // namespace
