// Whole runs of both programs on a board: the bulletin byte for byte, the
// console line by line, the backup, the scan's error paths, the heap budget
// and the abort by a waiting key.
#include <cstddef>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

namespace {

const std::string kDots33(33, '.');

// The same board with the whole month listed (whole_month A), colour off or
// on: the walk starts at day 1, and today's birthdays (the one below the
// lowest level too) stand under May 3rd.
std::string WholeMonthBulletin(bool colour) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines = LakesideHeadLines(colour);
  for (const std::string& line : LakesideMonthHeading(colour, true)) lines.push_back(line);
  for (const auto& day : {c.DayBlock(30, "1st", 36, {"PAT PAST"}),
                          c.DayBlock(30, "3rd", 36, {"JANE DOE", "JOHN DOE", "LOW LEVEL"}),
                          c.DayBlock(30, "9th", 35, {"MARY MAJOR"}),
                          c.DayBlock(29, "21st", 35, {"ALEX SAMPLE", "RICHARD ROE"})}) {
    lines.insert(lines.end(), day.begin(), day.end());
  }
  lines.push_back(Indented(29, c.accent + "7" + c.text + " birthdays this month!"));
  lines.push_back("");
  for (const std::string& line : FooterLines(colour)) lines.push_back(line);
  return CrLfLines(lines);
}

// The Lakeside bulletin without the month section: the footer follows the
// empty line after today's count at once.
std::string NoMonthSectionBulletin() {
  std::vector<std::string> lines = LakesideHeadLines(false);
  for (const std::string& line : FooterLines(false)) lines.push_back(line);
  return CrLfLines(lines);
}

using BulletinRunTest = EditionTest;

struct LayoutCase {
  const char* name;
  std::string colour_flag;
  std::string month_section;
  std::string whole_month;
  std::string bulletin;
};

TEST_P(BulletinRunTest, LakesideBulletinByteForByte) {
  const LayoutCase cases[] = {
      {"colour off, remaining days", "N", "Y", "R", LakesideBulletin(false)},
      {"colour on, remaining days", "Y", "Y", "R", LakesideBulletin(true)},
      {"colour flag in lower case", "yes", "Y", "R", LakesideBulletin(true)},
      {"colour flag other than Y", "X", "Y", "R", LakesideBulletin(false)},
      {"whole month", "N", "Y", "A", WholeMonthBulletin(false)},
      {"whole month, colour on", "Y", "Y", "A", WholeMonthBulletin(true)},
      {"month section off", "N", "N", "R", NoMonthSectionBulletin()},
  };
  WriteUsers(LakesideUsers());
  for (const LayoutCase& c : cases) {
    board_.Remove("BDAY.TXT");
    ConfigLines config;
    config.colour_flag = c.colour_flag;
    config.month_section = c.month_section;
    config.whole_month = c.whole_month;
    WriteConfig(config);

    RunResult run = Run();

    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.output, SuccessConsole(Program(), "", 9)) << c.name;
    EXPECT_EQ(board_.Read("BDAY.TXT"), c.bulletin) << c.name;
  }
}

TEST_P(BulletinRunTest, ConsoleOfASuccessfulRunLineByLine) {
  WriteConfig();
  std::vector<UserFields> users(12, UserFields{"SOMEONE", "", "01/01/70", 10});
  WriteUsers(users);

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  std::vector<std::string> banner = SplitCrLf(ExpectedBanner(Program()));
  std::vector<std::string> expected = {
      banner[0],
      banner[1],
      "",
      "Config file:  candles.cfg",
      "",
      "Allocated memory:  128000 bytes.",
      "",
      "Press any key to abort.",
      "",
      "Processing user record: 12    of 12",
      "",
      "Created bulletin file BDAY.TXT.",
  };
  EXPECT_EQ(SplitCrLf(run.output), expected);
  EXPECT_EQ(run.output, CrLfLines(expected));
}

TEST_P(BulletinRunTest, PreviousBulletinBecomesTheBackupAndAnOlderBackupGoes) {
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");
  board_.Write("BDAY.BAK", "the night before\r\n");

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  EXPECT_EQ(board_.Read("BDAY.BAK"), "last night's bulletin\r\n");
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
}

TEST_P(BulletinRunTest, EmptyUserFileGivesTheNoPartiesBulletin) {
  ConfigLines config;
  config.colour_flag = "Y";
  WriteConfig(config);
  WriteUsers({});

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", 0));
  std::vector<std::string> lines = LakesideHeading(true);
  lines.push_back(Indented(29, "@X08-@X0C no parties today @X0D:( @X08-"));
  lines.push_back("");
  for (const std::string& line : LakesideMonthHeading(true, false)) lines.push_back(line);
  lines.push_back(Indented(24, "@X08-@X0C no parties left this month @X0D:( @X08-"));
  lines.push_back("");
  for (const std::string& line : FooterLines(true)) lines.push_back(line);
  EXPECT_EQ(board_.Read("BDAY.TXT"), CrLfLines(lines));
}

TEST_P(BulletinRunTest, IncompleteLastRecordEndsWithTheReadErrorOnTheProgressLine) {
  ConfigLines config;
  config.colour_flag = "Y";  // the first line stays in the write buffer
  WriteConfig(config);
  std::vector<UserFields> users(10, UserFields{"JOHN DOE", "", "05/03/60", 10});
  WriteUsers(users, std::string(100, 'x'));
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") + ScanStart() +
                            "Processing user record: Error:  problem reading users.dat\r\n");
  // The failed night leaves last night's bulletin where the callers read it.
  EXPECT_EQ(board_.Read("BDAY.TXT"), "last night's bulletin\r\n");
  EXPECT_FALSE(board_.Exists("BDAY.BAK"));
}

TEST_P(BulletinRunTest, UserFileThatCannotBeOpenedIsNamedInFull) {
  WriteConfig();
  struct Case {
    const char* name;
    void (*make)(const TempBoard&);
  };
  const Case cases[] = {
      {"no mwork directory", [](const TempBoard& b) { b.MakeDir("bbs"); }},
      {"no users.dat", [](const TempBoard& b) { b.MakeDir("bbs/mwork"); }},
      {"users.dat is a directory", [](const TempBoard& b) { b.MakeDir("bbs/mwork/users.dat"); }},
  };
  for (const Case& c : cases) {
    board_.Remove("bbs");
    board_.Remove("BDAY.TXT");
    c.make(board_);
    WatchUserFile(kUserFile);

    RunResult run = Run();

    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) +
                              CrLfLines({"", "Press any key to abort.",
                                         "Error:  bbs\\mwork\\users.dat could not be opened."}))
        << c.name;
    // Without a previous bulletin there is none afterwards either.
    EXPECT_EQ(board_.List(), (std::vector<std::string>{"bbs", "candles.cfg"})) << c.name;
  }
}

TEST_P(BulletinRunTest, EmptyBulletinPathWritesTheBulletinToStandardOutput) {
  ConfigLines config;
  config.bulletin_path = "";
  WriteConfig(config);
  WriteUsers(LakesideUsers());

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + ScanStart() + ProgressLine(9, 9) +
                            "\r\n" + LakesideBulletin(false) + ClosingReport(""));
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"bbs", "candles.cfg"}));
}

// The level is a signed 16-bit number, stored low byte first: only users
// at or above the lowest level are today's, the others are still listed
// under their day when the whole month is listed (whole_month A).
TEST_P(BulletinRunTest, LevelIsASignedLittleEndianNumber) {
  ConfigLines config;
  config.min_level = "257";
  config.whole_month = "A";
  WriteConfig(config);
  WriteUsers({
      {"AT 256", "", "05/03/60", 256},
      {"AT 257", "", "05/03/60", 257},
      {"AT 300", "", "05/03/60", 300},
      {"TOP", "", "05/03/60", 32767},
      {"MINUS ONE", "", "05/03/60", -1},
      {"MOST NEGATIVE", "", "05/03/60", -32768},
  });

  RunResult run = Run();

  ASSERT_EQ(run.exit_code, 0);
  const std::string bulletin = board_.Read("BDAY.TXT");
  EXPECT_EQ(SectionUnder(bulletin, "Today's birthdays on"),
            (std::vector<std::string>{
                "",
                Indented(12, "AT 257" + std::string(35, '.') + "Happy birthday!"),
                Indented(12, "AT 300" + std::string(35, '.') + "Happy birthday!"),
                Indented(12, "TOP" + std::string(38, '.') + "Happy birthday!"),
                "",
                Indented(31, "3 birthdays today!"),
                "",
            }));
  EXPECT_EQ(SectionUnder(bulletin, " birthdays for "),
            (std::vector<std::string>{
                "", LakesideCodes(false).DayHeading(30, "3rd"), "", Indented(37, "AT 256"),
                Indented(37, "AT 257"), Indented(37, "AT 300"), Indented(36, "MINUS ONE"),
                Indented(34, "MOST NEGATIVE"), Indented(39, "TOP"), "",
                Indented(29, "6 birthdays this month!"), ""}));
  EXPECT_EQ(SplitCrLf(bulletin).size(), 29u);
}

TEST_P(BulletinRunTest, NoPartiesAndOneBirthdayLines) {
  struct Case {
    const char* name;
    std::string whole_month;
    std::vector<UserFields> users;
    // The month section after its heading: from the empty line under the
    // heading's second rule to the empty line before the footer.
    std::vector<std::string> month_section;
  };
  const Case cases[] = {
      {"whole month, nobody this month", "A", {{"JUNE BUG", "", "06/03/70", 10}},
       {"", Indented(26, "- no parties this month :( -"), ""}},
      {"remaining days, one left", "R", {{"LATE MAY", "", "05/31/70", 10}},
       {"", Indented(29, "\xC4\xC4\xC4\xC4\xC4\xC4 May 31st \xC4\xC4\xC4\xC4\xC4\xC4"), "",
        Indented(36, "LATE MAY"), "", Indented(27, "1 birthday left this month!"), ""}},
  };
  for (const Case& c : cases) {
    ConfigLines config;
    config.whole_month = c.whole_month;
    WriteConfig(config);
    WriteUsers(c.users);
    board_.Remove("BDAY.TXT");

    RunResult run = Run();

    ASSERT_EQ(run.exit_code, 0) << c.name;
    const std::string bulletin = board_.Read("BDAY.TXT");
    EXPECT_EQ(SectionUnder(bulletin, "Today's birthdays on"),
              (std::vector<std::string>{"", Indented(29, "- no parties today :( -"), ""}))
        << c.name;
    EXPECT_EQ(SectionUnder(bulletin, " birthdays for "), c.month_section) << c.name;
    EXPECT_EQ(SplitCrLf(bulletin).size(), 7 + 3 + 3 + c.month_section.size()) << c.name;
  }
}

TEST_P(BulletinRunTest, DayHeadingsCarryTheirOrdinalSuffix) {
  const char* const suffixes[] = {"",   "st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th",
                                  "th", "th", "th", "th", "th", "th", "th", "th", "th", "th", "st",
                                  "nd", "rd", "th", "th", "th", "th", "th", "th", "th", "st"};
  ConfigLines config;
  config.whole_month = "A";
  WriteConfig(config);
  std::vector<UserFields> users;
  for (int day = 31; day >= 1; --day) {
    char date[9];
    std::snprintf(date, sizeof date, "05/%02d/70", day);
    users.push_back({"BORN " + std::string(date), "", date, 10});
  }
  WriteUsers(users);

  RunResult run = Run();

  ASSERT_EQ(run.exit_code, 0);
  std::vector<std::string> headings;
  for (const std::string& line : SplitCrLf(board_.Read("BDAY.TXT"))) {
    if (line.find("\xC4 May ") != std::string::npos) headings.push_back(line);
  }
  std::vector<std::string> expected;
  for (int day = 1; day <= 31; ++day) {
    std::string text = "May " + std::to_string(day) + suffixes[day];
    // "May 1st" and "May 10th" between the frames: 21 or 22 visible columns.
    std::size_t blanks = text.size() == 7 ? 30 : 29;
    expected.push_back(Indented(blanks, "\xC4\xC4\xC4\xC4\xC4\xC4 " + text +
                                            " \xC4\xC4\xC4\xC4\xC4\xC4"));
  }
  EXPECT_EQ(headings, expected);
}

// A trailer that takes today's line past 255 characters: the line is cut
// there, and with no room left it has no leading blanks.
TEST_P(BulletinRunTest, LongTrailerCutsTodaysLineAt255) {
  std::string trailer;
  while (trailer.size() < 250) trailer += "Many happy returns! ";
  for (bool colour : {false, true}) {
    ConfigLines config;
    config.colour_flag = colour ? "Y" : "N";
    config.today_trailer = trailer;
    config.month_section = "N";
    WriteConfig(config);
    WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});
    board_.Remove("BDAY.TXT");

    RunResult run = Run();

    ASSERT_EQ(run.exit_code, 0);
    std::string line = colour ? "@X0BJOHN DOE@X08" + kDots33 + "@X09" + trailer
                              : "JOHN DOE" + kDots33 + trailer;
    EXPECT_EQ(FirstLineUnder(board_.Read("BDAY.TXT"), "Today's birthdays on"),
              line.substr(0, 255))
        << "colour " << colour;
  }
}

// A board laid out the DOS way: backslashes in the configuration, directory
// and file names on the disk in another letter case.
TEST_P(BulletinRunTest, DosStyleConfigurationFindsNamesInAnyCase) {
  ConfigLines config;
  config.bulletin_path = "TXT\\BDAY.ANS";
  config.main_dir = "TRIBBS\\BOARD1";
  WriteConfig(config, "BDAY.CFG");
  WriteUsers(LakesideUsers(), "", "tribbs/Board1/MWORK/USERS.DAT");
  board_.Write("Txt/bday.ans", "last night's bulletin\r\n");

  RunResult run = Run({"bday.cfg"});

  EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program(), "bday.cfg") +
                            BackupNotice("TXT\\BDAY.BAK") + ScanStart() + ProgressLine(9, 9) +
                            "\r\n" + ClosingReport("TXT\\BDAY.ANS"));
  // The bulletin and its backup are named after the spelling on disk, on
  // Windows too, where the configuration's spelling finds the file as well.
  EXPECT_EQ(board_.List("Txt"), (std::vector<std::string>{"bday.BAK", "bday.ans"}));
  EXPECT_EQ(board_.Read("Txt/bday.BAK"), "last night's bulletin\r\n");
  EXPECT_EQ(board_.Read("Txt/bday.ans"), LakesideBulletin(false));
}

// 2,285 nodes fit the heap budget; the 2,286th ends the run with runtime
// error 203, written after the progress line as it stands.
TEST_P(BulletinRunTest, HeapBudgetHolds2285Names) {
  ConfigLines config;
  config.month_section = "N";
  WriteConfig(config);
  std::vector<UserFields> users;
  for (int i = 0; i < 2286; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "USER %04d", 2285 - i);
    users.push_back({name, "", "05/03/60", 10});
  }
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");

  // Given 2,286 birthdays today, the last one cannot be filed.
  WriteUsers(users);
  RunResult overflow = Run();
  EXPECT_EQ(overflow.exit_code, 203);
  const std::string before_error = ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") +
                                   ScanStart() + ProgressLine(2286, 2286);
  ASSERT_EQ(overflow.output.substr(0, before_error.size()), before_error);
  EXPECT_TRUE(std::regex_match(overflow.output.substr(before_error.size()),
                               std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << overflow.output.substr(before_error.size());
  EXPECT_EQ(board_.Read("BDAY.TXT"), "last night's bulletin\r\n");
  EXPECT_FALSE(board_.Exists("BDAY.BAK"));

  // Given one fewer, all of them are listed in order.
  users.erase(users.begin());
  WriteUsers(users);
  RunResult fits = Run();
  EXPECT_EQ(fits.exit_code, 0);
  EXPECT_EQ(fits.output, SuccessConsole(Program(), "BDAY.BAK", 2285));
  std::vector<std::string> listed = {""};
  for (int i = 0; i < 2285; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, 4 - number.size(), '0');
    listed.push_back(Indented(12, "USER " + number + std::string(32, '.') + "Happy birthday!"));
  }
  for (const std::string& line : {std::string(), Indented(30, "2285 birthdays today!"),
                                  std::string()}) {
    listed.push_back(line);
  }
  EXPECT_EQ(SectionUnder(board_.Read("BDAY.TXT"), "Today's birthdays on"), listed);
}

// A key waiting when the scan starts: standard input is a pipe or a file
// holding one byte, any byte: a NUL too.
struct KeyCase {
  const char* name;
  StdinSource source;
  bool previous_bulletin;
  char key = 'q';
};

class WaitingKeyTest : public BoardTest,
                       public ::testing::WithParamInterface<std::tuple<ProgramUnderTest, KeyCase>> {
 protected:
  WaitingKeyTest() : BoardTest(std::get<0>(GetParam())) {}
};

TEST_P(WaitingKeyTest, AbortsBeforeTheFirstRecord) {
  const KeyCase& c = std::get<1>(GetParam());
  WriteConfig();
  WriteUsers(LakesideUsers());
  if (c.previous_bulletin) {
    board_.Write("BDAY.TXT", "last night's bulletin\r\n");
    board_.Write("BDAY.BAK", "the night before\r\n");
  }
  RunOptions options;
  options.stdin_source = c.source;
  options.stdin_bytes = std::string(1, c.key);

  RunResult run = Run({}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, 1);
  std::string expected = ConsoleUpToMemoryLine(Program());
  if (c.previous_bulletin) expected += BackupNotice("BDAY.BAK");
  expected += ScanStart() + ProgressLine(0, 9) + "\r\n\r\n" +
              (c.previous_bulletin ? "Program aborted -- backup restored.\r\n"
                                   : "Program aborted.\r\n");
  EXPECT_EQ(run.output, expected);
  // Nothing has changed: the previous bulletin and the older backup are as
  // they were; without them there is no bulletin either.
  if (c.previous_bulletin) {
    EXPECT_EQ(board_.Read("BDAY.TXT"), "last night's bulletin\r\n");
    EXPECT_EQ(board_.Read("BDAY.BAK"), "the night before\r\n");
    EXPECT_EQ(board_.List(),
              (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
  } else {
    EXPECT_EQ(board_.List(), (std::vector<std::string>{"bbs", "candles.cfg"}));
  }
}

TEST_P(WaitingKeyTest, WithAnEmptyUserFileTheEndComesFirst) {
  const KeyCase& c = std::get<1>(GetParam());
  WriteConfig();
  WriteUsers({});
  if (c.previous_bulletin) board_.Write("BDAY.TXT", "last night's bulletin\r\n");
  RunOptions options;
  options.stdin_source = c.source;
  options.stdin_bytes = "q";

  RunResult run = Run({}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), c.previous_bulletin ? "BDAY.BAK" : "", 0));
  EXPECT_EQ(SectionUnder(board_.Read("BDAY.TXT"), "Today's birthdays on"),
            (std::vector<std::string>{"", Indented(29, "- no parties today :( -"), ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitingKeyTest,
    ::testing::Combine(::testing::ValuesIn(BothPrograms()),
                       ::testing::Values(KeyCase{"PipeWithBackup", StdinSource::kPipe, true},
                                         KeyCase{"PipeNoBackup", StdinSource::kPipe, false},
                                         KeyCase{"FileWithBackup", StdinSource::kFile, true},
                                         KeyCase{"FileNoBackup", StdinSource::kFile, false},
                                         KeyCase{"PipeNulWithBackup", StdinSource::kPipe, true,
                                                 '\0'},
                                         KeyCase{"PipeNulNoBackup", StdinSource::kPipe, false,
                                                 '\0'})),
    [](const auto& info) {
      return ProgramName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// Standard input at its end (an empty pipe) is never a key.
TEST_P(BulletinRunTest, EmptyStandardInputIsNoKey) {
  WriteConfig();
  WriteUsers(LakesideUsers());
  RunOptions options;
  options.stdin_source = StdinSource::kPipe;

  RunResult run = Run({}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(BulletinRunTest);

class Candles10Test : public BoardTest {
 protected:
  Candles10Test() : BoardTest(Candles10()) {}
};

// candles10 reads names and aliases of up to 61 characters and files the
// first 31 of them.
TEST_F(Candles10Test, CutsLongNamesTo31Characters) {
  const std::string alias45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
  const std::string name61(61, 'N');  // no NUL in the field at all
  ASSERT_EQ(alias45.size(), 45u);
  for (const char* use_alias : {"A", "N"}) {
    ConfigLines config;
    config.use_alias = use_alias;
    config.month_section = "N";
    WriteConfig(config);
    WriteUsers({{name61, alias45, "05/03/60", 10}});
    board_.Remove("BDAY.TXT");

    RunResult run = Run();

    EXPECT_EQ(run.exit_code, 0) << use_alias;
    std::string listed = use_alias[0] == 'A' ? alias45.substr(0, 31) : name61.substr(0, 31);
    EXPECT_EQ(FirstLineUnder(board_.Read("BDAY.TXT"), "Today's birthdays on"),
              Indented(12, listed + std::string(10, '.') + "Happy birthday!"))
        << use_alias;
  }
}

// A 10.0 user file read by candles5: each 1,024-byte record is four
// 256-byte records with fields from the wrong places, and no error.
TEST_F(BoardTest, Candles5ReadsA10UserFileAsFourRecordsEach) {
  allow_warnings_ = true;
  WriteConfig();
  WriteUsers({});
  // A date at one of the 256-byte places leaves room for doubt: the file is
  // read (a file without one is refused, failed_night_e2e_test.cc).
  std::string bytes = UserFileBytes(kLayout10, {{"JOHN DOE", "", "05/03/60", 10},
                                                {"JANE DOE", "", "05/09/61", 10}});
  WriteUserFileBytes(bytes.replace(1024 + 256 + 91, 8, "12/25/70"));

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", 8));
  const std::string bulletin = board_.Read("BDAY.TXT");
  EXPECT_EQ(SectionUnder(bulletin, "Today's birthdays on"),
            (std::vector<std::string>{"", Indented(29, "- no parties today :( -"), ""}));
  EXPECT_EQ(SectionUnder(bulletin, " birthdays for "),
            (std::vector<std::string>{"", Indented(24, "- no parties left this month :( -"), ""}));
}

// A user file that looks like the other edition's but leaves room for doubt
// gives no error and, read in the wrong layout, a bulletin of nobody: the
// run says on standard error what it looks like, and keeps its console and
// exit code. A file of the program's own edition gives no warning. (One that
// is beyond doubt the other edition's is refused: failed_night_e2e_test.cc.)
struct OtherEditionCase {
  const char* what;
  const ProgramUnderTest& (*program)();
  const UserRecordLayout* written;  // the layout the user file is written in
  int users;                        // with a birth date
  int undated;                      // after them, without one
  std::size_t date_at;              // where "12/25/70" is written over the file, if not 0
  const char* warning;              // the reason on standard error, if any
};

constexpr char kLooksLike10[] =
    "warning: this looks like a candles10 user file (1024-byte records); candles5 reads "
    "256-byte records";
constexpr char kLooksLike5xx[] =
    "warning: this looks like a candles5 user file (256-byte records); candles10 reads "
    "1024-byte records";

TEST(OtherEditionWarningTest, IsWrittenOnStandardErrorOnly) {
  // In a 10.0 record, the 5.xx date place of its second 256-byte record;
  // in a 5.xx file, the 10.0 date place of the first 1024 bytes.
  constexpr std::size_t k5xxPlaceIn10 = 256 + 91;
  constexpr std::size_t k10PlaceIn5xx = 355;
  const OtherEditionCase cases[] = {
      {"candles5 on a 10.0 file with a date where candles5 reads one", Candles5, &kLayout10, 2,
       0, k5xxPlaceIn10, kLooksLike10},
      {"candles10 on a 5.xx file with a date where candles10 reads one", Candles10, &kLayout5xx,
       8, 0, k10PlaceIn5xx, kLooksLike5xx},
      {"candles5 on a 10.0 file of few birth dates", Candles5, &kLayout10, 1, 3, 0, kLooksLike10},
      {"candles10 on a 5.xx file of few birth dates", Candles10, &kLayout5xx, 2, 6, 0,
       kLooksLike5xx},
      {"candles5 on its own edition's file", Candles5, &kLayout5xx, 8, 0, 0, nullptr},
      {"candles10 on its own edition's file", Candles10, &kLayout10, 2, 0, 0, nullptr},
      {"candles5 on its own edition's file without dates", Candles5, &kLayout5xx, 0, 8, 0,
       nullptr},
      {"candles10 on its own edition's file without dates", Candles10, &kLayout10, 0, 2, 0,
       nullptr},
  };
  for (const OtherEditionCase& c : cases) {
    const ProgramUnderTest& program = c.program();
    TempBoard board;
    board.Write("candles.cfg", ConfigText(ConfigLines{}));
    std::vector<UserFields> users(static_cast<std::size_t>(c.users),
                                  UserFields{"MAY BIRD", "", "05/09/70", 10});
    users.insert(users.end(), static_cast<std::size_t>(c.undated),
                 UserFields{"NED NODATE", "", "", 10});
    std::string bytes = UserFileBytes(*c.written, users);
    if (c.date_at != 0) bytes.replace(c.date_at, 8, "12/25/70");
    board.Write(kUserFile, bytes);

    RunResult run = RunCandles(program.path, board.Root(), {}, kFriday3May1996);

    EXPECT_EQ(run.exit_code, 0) << c.what;
    const std::size_t size = program.layout->record_size_bytes;
    const auto records = static_cast<int>(bytes.size() / size);
    EXPECT_EQ(run.output, SuccessConsole(program, "", records)) << c.what;
    EXPECT_EQ(run.error_output,
              c.warning == nullptr ? "" : ReasonLine(program, board.Root(), kUserFile, c.warning))
        << c.what;
    EXPECT_EQ(board.Read(kUserFile), bytes) << c.what;
  }
}

}  // namespace
