// Finding and checking the configuration file, and today's date, as a user
// running the programs sees them.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board_test.h"

namespace {

using ConfigRunTest = EditionTest;

TEST_P(ConfigRunTest, DefaultPathIsCandlesCfgInTheWorkingDirectory) {
  WriteConfig();
  WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});

  RunResult run = Run();

  EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
  EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program(), "candles.cfg") + ScanStart() +
                            ProgressLine(1, 1) + "\r\n" + ClosingReport("BDAY.TXT"));
  EXPECT_TRUE(board_.Exists("BDAY.TXT"));
}

TEST_P(ConfigRunTest, FirstParameterNamesTheFileAndFurtherOnesAreIgnored) {
  // There is no candles.cfg: only BDAY.CFG can have been read.
  WriteConfig({}, "BDAY.CFG");
  WriteUsers({});

  // The parameters as separate arguments, or joined in one as DOS passes
  // them, with blanks before the first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"BDAY.CFG", "EXTRA"}, std::vector<std::string>{"BDAY.CFG EXTRA"},
        std::vector<std::string>{"  BDAY.CFG", "candles.cfg"}}) {
    board_.Remove("BDAY.TXT");
    RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program(), "BDAY.CFG") + ScanStart() +
                              ProgressLine(0, 0) + "\r\n" + ClosingReport("BDAY.TXT"))
        << "arguments starting " << args[0];
  }
}

TEST_P(ConfigRunTest, SwitchesCountByTheirFirstLetterInAnyCase) {
  ConfigLines config;
  config.use_alias = "alias";
  config.month_section = "no thanks";
  config.whole_month = "Rest";
  WriteConfig(config);
  WriteUsers({{"JOHN DOE", "JD", "05/03/60", 10}});

  RunResult run = Run();

  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
  const std::string bulletin = board_.Read("BDAY.TXT");
  EXPECT_EQ(SplitCrLf(bulletin).size(), 12u);
  // The alias is listed, and the month section is left out: the footer
  // follows today's section at once.
  EXPECT_EQ(
      SectionUnder(bulletin, "Today's birthdays on"),
      (std::vector<std::string>{"", Indented(12, "JD" + std::string(39, '.') + "Happy birthday!"),
                                "", Indented(32, "1 birthday today!"), ""}));
  EXPECT_EQ(SectionUnder(bulletin, " birthdays for "),
            (std::vector<std::string>{"(no heading  birthdays for )"}));
}

// A configuration that ends the run before the free-memory line.
struct ConfigFailure {
  const char* name;
  std::string config_bytes;  // candles.cfg; not written when empty
  std::vector<std::string> args;
  mode_t mode;               // 0 leaves the file's mode alone
  std::string console_tail;  // what follows the banner
};

std::string ConfigWith(int line_number, const std::string& text) {
  ConfigLines c;
  std::string* lines[] = {&c.bulletin_path, &c.main_dir,  &c.colour_flag,
                          &c.board_name,    &c.today_trailer, &c.min_level,
                          &c.use_alias,     &c.month_section, &c.whole_month};
  *lines[line_number - 1] = text;
  return ConfigText(c);
}

std::string Line7Error(const std::string& text) {
  return CrLfLines({"", "Config file:  candles.cfg",
                    "Error:  Invalid name/alias switch in config line 7 (" + text + ")."});
}

std::vector<ConfigFailure> ConfigFailures() {
  const std::string missing =
      CrLfLines({"", "Error:  configuration file candles.cfg does not exist!"});
  const std::string shown = CrLfLines({"", "Config file:  candles.cfg"});
  return {
      {"Missing", "", {}, 0, missing},
      {"MissingNamedFile", "", {"NOPE.CFG", "candles.cfg"}, 0,
       CrLfLines({"", "Error:  configuration file NOPE.CFG does not exist!"})},
      {"ReadOnly", ConfigText({}), {}, 0444, missing},
      {"Line7Letter", ConfigWith(7, "X"), {}, 0, Line7Error("X")},
      {"Line7Empty", ConfigWith(7, ""), {}, 0, Line7Error("")},
      {"Line7LeadingBlank", ConfigWith(7, " A"), {}, 0, Line7Error(" A")},
      {"Line8Word", ConfigWith(8, "maybe"), {}, 0,
       shown + CrLfLines({"Error:  Invalid month toggle switch in config line 8 (maybe)."})},
      {"Line8Empty", ConfigWith(8, ""), {}, 0,
       shown + CrLfLines({"Error:  Invalid month toggle switch in config line 8 ()."})},
      {"Line9Letter", ConfigWith(9, "Q"), {}, 0,
       shown + CrLfLines({"Error:  Invalid month list toggle switch in config line 9 (Q)."})},
      {"Line9Empty", ConfigWith(9, ""), {}, 0,
       shown + CrLfLines({"Error:  Invalid month list toggle switch in config line 9 ()."})},
      // LF alone does not end a line: all nine lines are line 1.
      {"LfLineEnds", "BDAY.TXT\nbbs\nN\nLakeside BBS\nHappy birthday!\n10\nN\nY\nR\n", {}, 0,
       Line7Error("")},
      {"OnlySixLines", CrLfLines({"BDAY.TXT", "bbs", "N", "Lakeside BBS", "Hi", "10"}), {}, 0,
       Line7Error("")},
      {"CtrlZAfterLine6", CrLfLines({"BDAY.TXT", "bbs", "N", "Lakeside BBS", "Hi", "10"}) +
                              "\x1A" + CrLfLines({"N", "Y", "R"}),
       {}, 0, Line7Error("")},
  };
}

class ConfigFailureTest
    : public BoardTest,
      public ::testing::WithParamInterface<std::tuple<ProgramUnderTest, ConfigFailure>> {
 protected:
  ConfigFailureTest() : BoardTest(std::get<0>(GetParam())) {}
};

TEST_P(ConfigFailureTest, EndsWithItsMessageAndTouchesNothing) {
  const ConfigFailure& c = std::get<1>(GetParam());
  if (!c.config_bytes.empty()) board_.Write("candles.cfg", c.config_bytes);
  if (c.mode != 0) board_.Chmod("candles.cfg", c.mode);
  WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});
  FileStamp config_before = board_.Stamp("candles.cfg");

  RunResult run = Run(c.args);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ExpectedBanner(Program()) + c.console_tail);
  // Nothing was created, and the configuration file was only read.
  std::vector<std::string> expected_entries = {"bbs"};
  if (!c.config_bytes.empty()) expected_entries.push_back("candles.cfg");
  EXPECT_EQ(board_.List(), expected_entries);
  EXPECT_EQ(board_.Stamp("candles.cfg"), config_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFailureTest,
    ::testing::Combine(::testing::ValuesIn(BothPrograms()), ::testing::ValuesIn(ConfigFailures())),
    [](const auto& info) {
      return ProgramName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// A configuration reached through a symbolic link has the attributes of
// the file the link points to: a link to a read-only file reads as
// read-only, and so as absent, whatever the link's own mode says.
TEST_P(ConfigRunTest, AConfigurationThroughALinkHasItsTargetsAttributes) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("symbolic links are POSIX's here");
  WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});
  board_.Write("real.cfg", ConfigText({}));
  ASSERT_EQ(symlink("real.cfg", board_.Path("candles.cfg").c_str()), 0);
  for (mode_t mode : {0444, 0644}) {
    board_.Chmod("real.cfg", mode);
    board_.Remove("BDAY.TXT");
    RunResult run = Run();
    if (mode == 0444) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output,
                ExpectedBanner(Program()) +
                    CrLfLines({"", "Error:  configuration file candles.cfg does not exist!"}));
      EXPECT_FALSE(board_.Exists("BDAY.TXT"));
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_TRUE(board_.Exists("BDAY.TXT"));
    }
  }
}

// Today's date as the clock gives it reaches the scan (a user born on that
// day is today's) and the date line of the bulletin.
struct DateCase {
  const char* date;
  const char* birth_date;
  std::size_t blanks;
  const char* date_line;
};

TEST_P(ConfigRunTest, TodaysDateComesFromTheClock) {
  const DateCase cases[] = {
      {"1996-05-03 12:00:00", "05/03/60", 30, "Friday, May 03, 1996"},
      {"1996-12-31 23:59:00", "12/31/60", 27, "Tuesday, December 31, 1996"},
      {"2026-09-09 00:00:01", "09/09/99", 26, "Wednesday, September 09, 2026"},
      {"2000-02-29 08:00:00", "02/29/80", 27, "Tuesday, February 29, 2000"},
  };
  ConfigLines config;
  config.month_section = "N";
  WriteConfig(config);
  for (const DateCase& c : cases) {
    board_.Remove("BDAY.TXT");
    board_.Remove(kUserFile);
    WriteUsers({{"JOHN DOE", "", c.birth_date, 10}});

    RunResult run = Run({}, c.date);

    ASSERT_EQ(run.exit_code, 0) << c.date << ::testing::PrintToString(run);
    std::vector<std::string> lines = SplitCrLf(board_.Read("BDAY.TXT"));
    ASSERT_EQ(lines.size(), 12u) << c.date;
    EXPECT_EQ(lines[2], Indented(c.blanks, c.date_line)) << c.date;
    EXPECT_EQ(SectionUnder(CrLfLines(lines), "Today's birthdays on"),
              (std::vector<std::string>{
                  "", Indented(12, "JOHN DOE" + std::string(33, '.') + "Happy birthday!"), "",
                  Indented(32, "1 birthday today!"), ""}))
        << c.date;
  }
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(ConfigRunTest);

}  // namespace
