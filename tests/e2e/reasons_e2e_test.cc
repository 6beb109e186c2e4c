// Each error line of a run on the console is followed on standard error by
// the file it is about, named in full as this machine names it, and the
// system's reason, so that a cron log says what to fix. The console keeps
// its lines byte for byte; a good run writes nothing on standard error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

// Fixture run once for each program under test. The cases break the board through free lambdas
// that are not members of the fixture, so the using-declarations sit in the public part; without
// them those lambdas could not reach the board through their ReasonTest reference.
class ReasonTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 public:
  ReasonTest() : BoardTest(GetParam()) {}
  using BoardTest::board_;
  using BoardTest::Layout;
  using BoardTest::WriteUserFileBytes;
};

// One way to break the board, with what both output streams must then say. A null file marks the
// run as good: exit code 0 and an empty standard error; any other value means exit code 1 and one
// reason line.
struct ReasonCase {
  const char* what;
  std::function<void(ReasonTest&)> make;  // breaks the Lakeside board
  // Leave it empty to skip the check of the console's last line.
  std::string console_error;              // the console's last line
  // Relative to the board's root and written with forward slashes, even where the console line
  // shows backslashes.
  const char* file;                       // the file the reason names; nullptr: no reason
  // Takes the program because the wording can depend on it. Called only when file is set, so the
  // good night can leave it null.
  std::function<std::string(const ProgramUnderTest&)> why;
};

// The configuration keeps its defaults but for the bulletin's path, given as a DOS path with
// backslashes.
ConfigLines WithBulletin(const std::string& path) {
  ConfigLines config;
  config.bulletin_path = path;
  return config;
}

// Puts off the choice of words until the test knows its program, since the table of cases is built
// without one. The value is captured by copy because the returned function outlives this call.
std::function<std::string(const ProgramUnderTest&)> Says(HostSays says) {
  return [says](const ProgramUnderTest& program) { return HostWords(program, says); };
}

// For reasons worded alike for both programs. The text is captured by copy: callers pass a
// temporary, and a captured reference would dangle by the time the test calls the function.
std::function<std::string(const ProgramUnderTest&)> Text(const std::string& text) {
  return [text](const ProgramUnderTest&) { return text; };
}

std::vector<ReasonCase> ReasonCases() {
  const std::string not_opened = "Error:  bbs\\mwork\\users.dat could not be opened.";
  const std::string not_created = "Error:  bulletin BDAY.TXT could not be created.";
  // Shared by three cases: the console gives this same line for a configuration that is absent,
  // read-only or a folder, so only standard error tells them apart.
  const std::string missing = "Error:  configuration file candles.cfg does not exist!";
  return {
      {"a good night", [](ReasonTest&) {}, "Created bulletin file BDAY.TXT.", nullptr, nullptr},
      {"no configuration", [](ReasonTest& t) { t.board_.Remove("candles.cfg"); }, missing,
       "candles.cfg", Says(HostSays::kNotFound)},
      {"a read-only configuration", [](ReasonTest& t) { t.board_.Chmod("candles.cfg", 0444); },
       missing, "candles.cfg", Says(HostSays::kReadOnly)},
      {"a folder where the configuration should be",
       [](ReasonTest& t) {
         t.board_.Remove("candles.cfg");
         t.board_.MakeDir("candles.cfg");
       },
       missing, "candles.cfg", Says(HostSays::kIsDirectory)},
      {"an invalid switch",
       [](ReasonTest& t) {
         ConfigLines config;
         config.month_section = "maybe";
         t.board_.Write("candles.cfg", ConfigText(config));
       },
       "Error:  Invalid month toggle switch in config line 8 (maybe).", "candles.cfg",
       Text("line 8 must start with Y or N")},
      {"no user file", [](ReasonTest& t) { t.board_.Remove(kUserFile); }, not_opened,
       "bbs/mwork/users.dat", Says(HostSays::kNotFound)},
      {"no user file under a main directory spelt with dots",
       [](ReasonTest& t) {
         ConfigLines config;
         // The console line repeats this spelling, dots and all, while the reason line must name
         // the plain bbs/mwork/users.dat.
         config.main_dir = ".\\.\\bbs\\.\\";
         t.board_.Write("candles.cfg", ConfigText(config));
         t.board_.Remove(kUserFile);
       },
       "Error:  .\\.\\bbs\\.\\mwork\\users.dat could not be opened.", "bbs/mwork/users.dat",
       Says(HostSays::kNotFound)},
      {"no mwork folder", [](ReasonTest& t) { t.board_.Remove("bbs/mwork"); }, not_opened,
       "bbs/mwork/users.dat", Says(HostSays::kPathNotFound)},
      {"a folder where the user file should be",
       [](ReasonTest& t) {
         t.board_.Remove(kUserFile);
         t.board_.MakeDir(kUserFile);
       },
       not_opened, "bbs/mwork/users.dat", Says(HostSays::kIsDirectory)},
      {"a record cut short",
       [](ReasonTest& t) {
         // Four bytes after the last whole record, so the file ends partway into another one. The
         // console line is left unchecked here; the exit code and the reason still are.
         t.WriteUserFileBytes(UserFileBytes(t.Layout(), LakesideUsers()) + "part");
       },
       "", "bbs/mwork/users.dat", EndsInsideRecord},
      {"no bulletin folder",
       [](ReasonTest& t) {
         t.board_.Write("candles.cfg", ConfigText(WithBulletin("nodir\\BDAY.TXT")));
       },
       "Error:  bulletin nodir\\BDAY.TXT could not be created.", "nodir/BDAY.TXT",
       Says(HostSays::kPathNotFound)},
      {"a read-only bulletin", [](ReasonTest& t) { t.board_.Chmod("BDAY.TXT", 0444); }, not_created,
       "BDAY.TXT", Says(HostSays::kReadOnly)},
      {"a folder where the bulletin should be",
       [](ReasonTest& t) {
         t.board_.Remove("BDAY.TXT");
         t.board_.MakeDir("BDAY.TXT");
       },
       not_created, "BDAY.TXT", Says(HostSays::kIsDirectory)},
      {"a bulletin whose backup is itself",
       [](ReasonTest& t) {
         // Putting BAK in place of the name's last three characters gives BDAY.BAK again, so
         // keeping the old bulletin would collide with writing the new one.
         t.board_.Write("candles.cfg", ConfigText(WithBulletin("BDAY.BAK")));
         t.board_.Write("BDAY.BAK", "last night's bulletin\r\n");
       },
       "Error:  bulletin BDAY.BAK could not be created.", "BDAY.BAK",
       Text("the backup's name is the bulletin's own (its name ends in BAK)")},
      {"a first night's bulletin whose backup is itself",
       [](ReasonTest& t) { t.board_.Write("candles.cfg", ConfigText(WithBulletin("NEW.BAK"))); },
       "Error:  bulletin NEW.BAK could not be created.", "NEW.BAK",
       Text("the backup's name is the bulletin's own (its name ends in BAK)")},
      {"a first night's bulletin whose backup would be in the folder above",
       [](ReasonTest& t) {
         // The last three characters of the path are "t\T", so the backup's name comes out as "tx"
         // plus "BAK": txBAK, beside the txt folder instead of in it. The reason names that file,
         // not the bulletin.
         t.board_.Write("candles.cfg", ConfigText(WithBulletin("txt\\T")));
         t.board_.MakeDir("txt");
       },
       "Error:  bulletin txt\\T could not be created.", "txBAK",
       Text("the backup's name would be in another folder (a bulletin name of fewer than 3 "
            "characters)")},
  };
}

TEST_P(ReasonTest, EachErrorLineIsFollowedByTheFileAndTheSystemsReason) {
  for (const ReasonCase& c : ReasonCases()) {
    // All cases share one board, and an earlier one may have left a folder in a file's place, a
    // read-only file or a backup. These go before the board is written afresh, as a folder named
    // candles.cfg would block the new configuration.
    board_.Remove("bbs");
    board_.Remove("candles.cfg");
    board_.Remove("BDAY.TXT");
    board_.Remove("BDAY.BAK");
    board_.Remove("txt");
    WriteConfig();
    WriteUsers(LakesideUsers());
    board_.Write("BDAY.TXT", "last night's bulletin\r\n");
    // Comes last, so that each case changes an otherwise complete board.
    c.make(*this);

    RunResult run = Run();

    EXPECT_EQ(run.exit_code, c.file == nullptr ? 0 : 1) << c.what;
    std::vector<std::string> console = SplitCrLf(run.output);
    // Guards back() below, which is undefined on an empty vector. A failure here ends the whole
    // test, later cases included.
    ASSERT_FALSE(console.empty()) << c.what;
    if (!c.console_error.empty()) {
      EXPECT_EQ(console.back(), c.console_error) << c.what;
    }
    // The conditional evaluates just one branch, which matters for the good night: calling its
    // empty why would throw std::bad_function_call.
    std::string expected =
        c.file == nullptr ? "" : ReasonLine(Program(), board_.Root(), c.file, c.why(Program()));
    EXPECT_EQ(run.error_output, expected) << c.what;
  }
}

// A bulletin that cannot be written whole: the file-size limit stops it.
TEST_P(ReasonTest, ABulletinCutShortByTheDiskNamesTheSystemsReason) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("a file-size limit is POSIX's");
  WriteConfig();
  WriteUsers(LakesideUsers());
  RunOptions options;
  // Must stay below the length of the Lakeside bulletin, or the write would succeed and nothing
  // would be tested.
  options.file_size_limit_bytes = 1000;

  RunResult run = Run({}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(SplitCrLf(run.output).back(), "Error:  bulletin BDAY.TXT could not be written.");
  // The reason can be a literal because the Windows programs were skipped above; it is Linux's
  // text for EFBIG.
  EXPECT_EQ(run.error_output, ReasonLine(Program(), board_.Root(), "BDAY.TXT", "File too large"));
}

// A configuration saved with LF line ends (nano, vim) reads as one long
// line 1: the console blames the first switch line as ever, and standard
// error says what is really wrong and how to mend it, whatever line failed.
TEST_P(ReasonTest, LfLineEndsAreNamedWithTheirMendWhicheverLineIsBlamed) {
  // Written once, since the cases below replace nothing but the configuration.
  WriteUsers(LakesideUsers());
  std::string crlf = ConfigText(ConfigLines{});
  std::string lf;
  for (char c : crlf) {
    if (c != '\r') lf += c;
  }
  // The first seven lines in CR LF, the rest in LF: line 8 reads "Y\nR\n",
  // which is valid, and line 9 is empty.
  std::string mixed = crlf.substr(0, crlf.find("Y\r\n")) + "Y\nR\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string console_error;
  };
  const Case cases[] = {
      {"every line", lf, "Error:  Invalid name/alias switch in config line 7 ()."},
      {"lines 8 and 9", mixed, "Error:  Invalid month list toggle switch in config line 9 ()."},
  };
  // The file as the reason line names it.
  std::string named = ReasonLine(Program(), board_.Root(), "candles.cfg", "");
  // Cuts the path out of a reason line built with an empty reason: the program's name and two
  // characters go from the front, three characters from the end. With a name of 8 characters and a
  // line of 40, it starts at 10 and takes 27, stopping at 37. The numbers 2 and 5 depend on
  // ReasonLine's layout and must change with it.
  named = named.substr(Program().name.size() + 2, named.size() - Program().name.size() - 5);
  for (const Case& c : cases) {
    board_.Write("candles.cfg", c.bytes);
    RunResult run = Run();
    EXPECT_EQ(run.exit_code, 1) << c.what;
    // Compares just the end of the console output, where the blamed line differs between the
    // cases; the reason expected below is the same for both.
    EXPECT_TRUE(run.output.ends_with(c.console_error + "\r\n")) << c.what << run.output;
    EXPECT_EQ(run.error_output,
              ReasonLine(Program(), board_.Root(), "candles.cfg",
                         "the lines end in LF alone, not CR LF (DOS text): mend it with unix2dos " +
                             named + ", or save it with the editor's DOS line ends"))
        << c.what;
  }
}

// Supplies the parameter that GetParam() returns; the TEST_P bodies above have no program to run
// without it.
CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(ReasonTest);

}  // namespace
