// The sysop's options of candles5 and candles10: --help, --version and the
// board check --check, which says what tonight's run would meet and changes
// nothing on the board.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

// The program under test is the test's parameter, handed on to BoardTest by the constructor, so
// one test body serves both programs. Where the two differ, the expected text is built from
// Program() and not written out, and TestingWindowsPrograms() picks the branch where the system
// matters.
class OptionsTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  OptionsTest() : BoardTest(GetParam()) {}
};

// No configuration is written first, so these options must be answered before the program looks
// for candles.cfg.
TEST_P(OptionsTest, HelpAndVersionGoToStandardOutput) {
  const std::string usage = "Usage: " + Program().name + " [CONFIG]\n";
  const std::string version = ExpectedBanner(Program());
  // The version text is the banner with LF line ends.
  std::string version_lf;
  // Only the CRs are dropped: "a\r\n" becomes "a\n", and the rest of the banner must match byte
  // for byte.
  for (char c : version) {
    if (c != '\r') version_lf += c;
  }
  // For the help only the first line is given, as its text goes on after it. The word "ignored"
  // shows that a further parameter that is no option word does no harm after --help.
  const struct {
    std::vector<std::string> args;
    std::string expected_start;
  } cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--help", "ignored"}, usage},
      {{"--version"}, version_lf},
      {{"-V"}, version_lf},
  };
  for (const auto& c : cases) {
    RunResult run = Run(c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exit_code, 0) << what;
    // Compares the start alone. An output shorter than expected_start comes back whole from substr
    // and fails the comparison; it does not throw.
    EXPECT_EQ(run.output.substr(0, c.expected_start.size()), c.expected_start) << what;
    EXPECT_EQ(run.error_output, "") << what;
  }
  // The loop would let extra text after the banner pass, so --version is compared once more in
  // full.
  EXPECT_EQ(Run({"--version"}).output, version_lf);
  EXPECT_NE(Run({"--help"}).output.find("--check"), std::string::npos);
}

// Option words match whole and in their exact case: a longer word, a lone dash, capitals or
// missing dashes make a file name. The board has no such file, so the error that repeats the word
// proves it was taken as the path. The exit code is 1, where a misplaced option gives 2.
TEST_P(OptionsTest, AnyOtherFirstParameterIsStillTheConfigurationPath) {
  for (std::string first : {"-x", "--helpme", "-", "--HELP", "help"}) {
    RunResult run = Run({first});
    EXPECT_EQ(run.exit_code, 1) << first;
    EXPECT_EQ(run.output, ExpectedBanner(Program()) +
                              CrLfLines({"", "Error:  configuration file " + first +
                                                 " does not exist!"}))
        << first;
  }
}

// An option word anywhere after the first parameter is a mistake: a night
// run must not start by it. The usage goes to standard error, exit code 2,
// and nothing is written.
TEST_P(OptionsTest, AnOptionAfterTheFirstParameterEndsWithTheUsage) {
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", "last night's bulletin\r\n");
  // The usage is taken from the program itself, so a change to the help text needs no change here.
  const std::string usage = Run({"--help"}).output;
  // `option` is the word the error must name. In the last two cases the first parameter is itself
  // a valid option, and that does not excuse a second one after it.
  const struct {
    std::vector<std::string> args;
    const char* option;
  } cases[] = {
      {{"candles.cfg", "--check"}, "--check"},
      {{"candles.cfg", "--help"}, "--help"},
      {{"candles.cfg", "-h"}, "-h"},
      {{"candles.cfg", "ignored", "--version"}, "--version"},
      {{"candles.cfg", "-V"}, "-V"},
      {{"candles.cfg --check"}, "--check"},  // one argument, two parameters
      {{"--check", "candles.cfg", "--help"}, "--help"},
      {{"--help", "--version"}, "--version"},
  };
  for (const auto& c : cases) {
    std::string what = ::testing::PrintToString(c.args);
    // The file is aged before its stamp is taken, so that what AgeFile does to it is not counted
    // as a change made by the run. Stamp and listing are taken anew for each case.
    board_.AgeFile("BDAY.TXT");
    FileStamp before = board_.Stamp("BDAY.TXT");
    std::vector<std::string> listing = board_.List();
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, 2) << what;
    EXPECT_EQ(run.output, "") << what;
    EXPECT_EQ(run.error_output,
              Program().name + ": " + c.option + " must be the first parameter\n" + usage)
        << what;
    EXPECT_EQ(board_.Stamp("BDAY.TXT"), before) << what;
    EXPECT_EQ(board_.List(), listing) << what;
  }
  // Any other further parameter is ignored: a run reads only the first.
  for (std::vector<std::string> args : {std::vector<std::string>{"candles.cfg", "--checks"},
                                        std::vector<std::string>{"candles.cfg", "extra"},
                                        std::vector<std::string>{"--check", "candles.cfg", "x"}}) {
    // "--checks" is not the option word --check, so the first two are ordinary runs on
    // candles.cfg, and the third is a board check with a word too many. Exit code 0 needs the
    // configuration and user file written at the top.
    RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(args) << run.output;
  }
}

// On Windows a program is asked for its usage with /? (or -?), which can
// name no file there: the help, exit code 0, and as any option word after
// the first parameter, a mistake. On Linux /? is a path like any other.
TEST_P(OptionsTest, SlashQuestionAsksForTheUsageOnWindowsOnly) {
  const std::string usage = Run({"--help"}).output;
  for (std::string word : {"/?", "-?"}) {
    RunResult run = Run({word});
    // The same two words go to both systems. Elsewhere than on Windows they must fail like any
    // path without a file, banner first and exit code 1.
    if (TestingWindowsPrograms()) {
      EXPECT_EQ(run.exit_code, 0) << word;
      EXPECT_EQ(run.output, usage) << word;
      EXPECT_EQ(run.error_output, "") << word;
    } else {
      EXPECT_EQ(run.exit_code, 1) << word;
      EXPECT_EQ(run.output, ExpectedBanner(Program()) +
                                CrLfLines({"", "Error:  configuration file " + word +
                                                   " does not exist!"}))
          << word;
    }
  }
  if (TestingWindowsPrograms()) {
    EXPECT_NE(usage.find("/?"), std::string::npos) << usage;
    WriteConfig();
    RunResult late = Run({"candles.cfg", "/?"});
    EXPECT_EQ(late.exit_code, 2);
    EXPECT_EQ(late.output, "");
    EXPECT_EQ(late.error_output, Program().name + ": /? must be the first parameter\n" + usage);
    // This board never had a BDAY.TXT, so finding none shows that the run wrote none.
    EXPECT_FALSE(board_.Exists("BDAY.TXT"));
  } else {
    EXPECT_EQ(usage.find("/?"), std::string::npos) << usage;
  }
}

// Every program's help names both spellings of each option, fits an
// 80-column screen and speaks of the paths of its system.
TEST_P(OptionsTest, HelpNamesBothSpellingsAndFitsEightyColumns) {
  RunResult run = Run({"--help"});
  for (const char* spelling : {"-h, --help", "-V, --version", "--check"}) {
    EXPECT_NE(run.output.find(spelling), std::string::npos) << spelling << "\n" << run.output;
  }
  // The paths are those of the system the program runs on.
  const char* paths = TestingWindowsPrograms() ? "are Windows paths" : "DOS paths";
  EXPECT_NE(run.output.find(paths), std::string::npos) << run.output;
  std::size_t from = 0;
  // `from` is the start of a line and `end` its LF, so end - from is the length without the line
  // end: "ab\n" at 0 gives 2. The length is counted in bytes.
  for (std::size_t end; (end = run.output.find('\n', from)) != std::string::npos; from = end + 1) {
    EXPECT_LE(end - from, 80u) << run.output.substr(from, end - from);
  }
}

// ProgramName makes the last part of each test's name. GoogleTest needs these to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, OptionsTest, ::testing::ValuesIn(BothPrograms()),
                         [](const auto& info) { return ProgramName(info.param); });

// --- the board check ----------------------------------------------------------

class BoardCheckTest : public BoardTest {
 public:
  // For the table of broken boards below.
  using BoardTest::board_;
  using BoardTest::WriteUsers;

 protected:
  // The Lakeside board, which tonight's run handles without a problem.
  void WriteGoodBoard() {
    WriteConfig();
    WriteUsers(LakesideUsers());
    board_.Write("BDAY.TXT", "last night's bulletin\r\n");
    board_.Write("BDAY.BAK", "the night before\r\n");
  }

  // Runs --check and asserts that no file of the board changed.
  RunResult Check(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> names = {"candles.cfg", "BDAY.TXT", "BDAY.BAK", kUserFile,
                                      "other.cfg"};
    std::vector<FileStamp> before;
    for (const std::string& name : names) {
      // Broken boards lack some of these files, so only those that exist are aged. A stamp is
      // stored for every name all the same, which keeps before[i] in step with names[i].
      if (board_.Exists(name)) board_.AgeFile(name);
      before.push_back(board_.Stamp(name));
    }
    // The listing shows bbs as one name without what is in it, so a change to the user file shows
    // only in its stamp.
    std::vector<std::string> listing = board_.List();
    // --check has to come first; a configuration path in `extra` follows it.
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult run = Run(args);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(board_.Stamp(names[i]), before[i]) << names[i] << " changed by --check";
    }
    EXPECT_EQ(board_.List(), listing) << "--check created or removed a file";
    return run;
  }

  // The last line without its LF: "a\nok\n" gives "ok". With no LF left, rfind returns npos, npos
  // + 1 is 0, and the whole text is returned.
  static std::string LastLine(const std::string& output) {
    std::string text = output;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
};

TEST_F(BoardCheckTest, AGoodBoardIsOk) {
  WriteGoodBoard();
  RunResult run = Check();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(LastLine(run.output), "ok");
  // Nine users of 256 bytes make the 2304. Today's two are JANE DOE and JOHN DOE; the three of
  // this month are those on the 9th and the 21st, without today's, the past day's or the user
  // below level 10.
  for (const char* line : {
           "  1 bulletin path:   \"BDAY.TXT\"\n",
           "  2 main directory:  \"bbs\\\"\n",
           "  6 minimum level:   10 (a valid number)\n",
           "  7 names:           real names\n",
           "  8 month section:   on\n",
           "  9 month list:      the remaining days\n",
           "User file: bbs\\mwork\\users.dat -> bbs/mwork/users.dat (exists)\n",
           "  9 records of 256 bytes (2304 bytes)\n",
           "Birthdays: 2 today (05/03), 3 this month; the name store holds 2285\n",
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
}

TEST_F(BoardCheckTest, AnotherConfigurationIsNamedAfterTheOption) {
  WriteGoodBoard();
  board_.Write("other.cfg", ConfigText(ConfigLines{}));
  RunResult run = Check({"other.cfg"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // rfind with position 0 can match only at the very start, so this must be the first line of the
  // output. The good candles.cfg is on the board too, and a check that fell back to it would fail
  // here.
  EXPECT_EQ(run.output.rfind("Configuration: other.cfg -> other.cfg (exists)\n", 0), 0u)
      << run.output;
}

struct BrokenBoard {
  const char* what;
  // Changes a good board in one way. It gets the fixture as a parameter, and a lambda in the test
  // could not reach protected members through that reference, which is why the fixture makes
  // board_ and WriteUsers public.
  std::function<void(BoardCheckTest&)> Break;
  const char* problem;  // a text the problem's line holds
};

TEST_F(BoardCheckTest, EachProblemOfABrokenBoardIsReported) {
  // A board whose configuration has `change` made to the good one.
  auto with_config = [](std::function<void(ConfigLines&)> change) {
    // `change` is captured by value because the returned function runs long after with_config has
    // ended. It replaces the candles.cfg that WriteGoodBoard wrote.
    return [change](BoardCheckTest& t) {
      ConfigLines c;
      change(c);
      t.board_.Write("candles.cfg", ConfigText(c));
    };
  };
  const std::vector<BrokenBoard> boards = {
      {"no configuration", [](BoardCheckTest& t) { t.board_.Remove("candles.cfg"); },
       "the configuration file does not exist"},
      {"lines that end in LF alone",
       [](BoardCheckTest& t) {
         std::string text = ConfigText(ConfigLines{});
         std::string lf;
         for (char c : text) {
           if (c != '\r') lf += c;
         }
         t.board_.Write("candles.cfg", lf);
       },
       "end in LF alone"},
      {"a UTF-8 byte-order mark",
       [](BoardCheckTest& t) {
         t.board_.Write("candles.cfg", "\xEF\xBB\xBF" + ConfigText(ConfigLines{}));
       },
       "byte-order mark"},
      {"a blank after the bulletin path",
       with_config([](ConfigLines& c) { c.bulletin_path = "BDAY.TXT "; }),
       "line 1 (bulletin path) ends in a blank"},
      {"a blank after the main directory",
       with_config([](ConfigLines& c) { c.main_dir = "bbs "; }),
       "line 2 (main directory) ends in a blank"},
      {"no main directory", [](BoardCheckTest& t) { t.board_.Remove("bbs"); },
       "the main directory does not exist"},
      {"no user file", [](BoardCheckTest& t) { t.board_.Remove(kUserFile); },
       "the user file does not exist"},
      {"a user file of the other edition",
       [](BoardCheckTest& t) {
         // Records in the layout of candles10, while this fixture's program reads the 256-byte
         // records of its own edition.
         t.board_.Write(kUserFile, UserFileBytes(kLayout10, LakesideUsers()));
       },
       "the user file is the other edition's (candles10)"},
      {"a user file with an incomplete record",
       [](BoardCheckTest& t) { t.WriteUsers(LakesideUsers(), "tail"); },
       "not a whole number of 256-byte records"},
      {"no bulletin directory",
       with_config([](ConfigLines& c) { c.bulletin_path = "nodir\\BDAY.TXT"; }),
       "the bulletin's folder does not exist"},
      {"a read-only bulletin", [](BoardCheckTest& t) { t.board_.Chmod("BDAY.TXT", 0444); },
       "the bulletin is read-only"},
      {"an invalid switch",
       with_config([](ConfigLines& c) { c.use_alias = "X"; }),
       "Invalid name/alias switch in config line 7 (X)"},
      {"more birthdays this month than the name store holds",
       [](BoardCheckTest& t) {
         // One user more than the store holds, the smallest number that must be reported. Each has
         // a birthday on 9 May, still to come on the 3rd, and level 10, which meets the minimum,
         // so all 2286 count.
         t.WriteUsers(std::vector<UserFields>(2286, UserFields{"MAY BIRD", "", "05/09/70", 10}));
       },
       "exceed the name store (2285)"},
      {"a board name too long for the heading",
       with_config([](ConfigLines& c) { c.board_name = std::string(70, 'B'); }),
       "bulletin line 2 is 91 columns wide"},
  };
  for (const BrokenBoard& board : boards) {
    // The order matters: leftovers of the board before go first, then the good board is written,
    // and only then is it broken, as WriteGoodBoard would undo the break.
    board_.Remove("bbs");
    board_.Remove("nodir");
    WriteGoodBoard();
    board.Break(*this);

    RunResult run = Check();

    EXPECT_EQ(run.exit_code, 1) << board.what << "\n" << run.output;
    std::string::size_type at = run.output.find(board.problem);
    // Ends the whole test when the text is missing, since the line search below means nothing
    // without a position.
    ASSERT_NE(at, std::string::npos) << board.what << "\n" << run.output;
    // Goes back to the start of the line that holds the text; on the first line npos + 1 gives 0.
    // That line must begin with the nine characters "problem: ".
    std::string::size_type line_start = run.output.rfind('\n', at) + 1;
    EXPECT_EQ(run.output.substr(line_start, 9), "problem: ") << board.what;
    std::string last = LastLine(run.output);
    // One break may cause several problems, so any count is accepted. " problems" has nine
    // characters, and a size above 9 leaves room for the number and keeps size() - 9 from
    // wrapping: "2 problems" has 10, and its substr(1) matches.
    EXPECT_TRUE(last == "1 problem" || (last.size() > 9 && last.substr(last.size() - 9) == " problems"))
        << board.what << ": " << last;
    // Only bbs and nodir are removed between boards, so the read-only mode of one case would
    // otherwise stay on BDAY.TXT for the next.
    board_.Chmod("BDAY.TXT", 0644);
  }
}

}  // namespace
