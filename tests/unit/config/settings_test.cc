/*
 * Checks how the nine lines of a configuration file become settings: first the judging of lines
 * held in memory, then the choice of the file's path, then the reading of the file. The judging
 * tests start from valid lines, change the fields under test and pass the nine texts through
 * Check. The reading tests write bytes to an in-memory directory, read them with ReadSettingLines
 * and hand the lines together with the I/O result to CheckSettingLines, which turns a failed read
 * into a message. The last test takes the whole way through LoadSettings and compares what reaches
 * the console and standard error.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"
#include "host/dos_error_code.h"
#include "support/board.h"
#include "support/expected_text.h"
#include "unit/unit_support.h"

namespace {

using unit::Bytes;
using unit::Repeat;

// The nine configuration lines of the test boards (support/board.h), as a
// board on a DOS drive has them: the defaults are a valid file.
struct Lines : ConfigLines {
  // The six fields not set here keep the values of ConfigLines. main_dir has no closing backslash
  // on purpose: the tests can then see the check add one.
  Lines() {
    bulletin_path = "C:\\BBS\\TXT\\BDAY.ANS";
    main_dir = "C:\\BBS";
    colour_flag = "Y";
  }
};

SettingsCheck Check(const Lines& l, int io_result = 0) {
  const Text lines[kSettingLineCount] = {
      Bytes(l.bulletin_path), Bytes(l.main_dir),  Bytes(l.colour_flag),
      Bytes(l.board_name),    Bytes(l.today_trailer), Bytes(l.min_level),
      Bytes(l.use_alias),     Bytes(l.month_section), Bytes(l.whole_month)};
  return CheckSettingLines(lines, io_result);
}

TEST(CheckSettingLinesTest, ValidLinesGiveTheSettings) {
  SettingsCheck check = Check(Lines{});
  EXPECT_EQ(check.error.view(), "");
  const Settings& s = check.settings;
  EXPECT_EQ(s.bulletin_path.view(), "C:\\BBS\\TXT\\BDAY.ANS");
  // The one text here that differs from its line, "C:\BBS": the check closes the directory with a
  // backslash, so a file name can follow it directly.
  EXPECT_EQ(s.main_dir.view(), "C:\\BBS\\");
  EXPECT_EQ(s.colour_flag.view(), "Y");
  EXPECT_EQ(s.board_name.view(), "Lakeside BBS");
  EXPECT_EQ(s.today_trailer.view(), "Happy birthday!");
  EXPECT_EQ(s.min_level, 10);
  EXPECT_FALSE(s.use_alias);
  EXPECT_TRUE(s.month_section);
  EXPECT_FALSE(s.whole_month);
}

// Blanks at either end, an empty board name and a byte above 0x7F come through as they are and
// raise no error. A check that trimmed or validated these four lines would fail here.
TEST(CheckSettingLinesTest, TextLinesAreTakenUnchanged) {
  Lines l;
  l.bulletin_path = " bday.txt ";
  l.colour_flag = "maybe";  // not validated here
  l.board_name = "";
  l.today_trailer = "  Many happy returns \xC4 ";
  SettingsCheck check = Check(l);
  EXPECT_EQ(check.error.view(), "");
  EXPECT_EQ(check.settings.bulletin_path.view(), " bday.txt ");
  EXPECT_EQ(check.settings.colour_flag.view(), "maybe");
  EXPECT_EQ(check.settings.board_name.view(), "");
  EXPECT_EQ(check.settings.today_trailer.view(), "  Many happy returns \xC4 ");
}

// The three texts go in, the three flags are expected back. The letters differ by line: A sets
// alias and N clears it, Y sets section and N clears it, A sets whole and R clears it.
struct SwitchCase {
  const char* use_alias;
  const char* month_section;
  const char* whole_month;
  bool alias;
  bool section;
  bool whole;
};

// What follows the first character has no effect: "Never" counts as N, "aXYZ" as A, and "a b c" is
// no error.
TEST(CheckSettingLinesTest, SwitchesTakeTheirFirstCharacterInAnyCase) {
  const SwitchCase cases[] = {
      {"N", "Y", "R", false, true, false},
      {"A", "N", "A", true, false, true},
      {"n", "y", "r", false, true, false},
      {"a", "n", "a", true, false, true},
      {"Alias", "Yes please", "Rest", true, true, false},
      {"Never", "No", "All", false, false, true},
      {"a b c", "yy", "aXYZ", true, true, true},
  };
  for (const SwitchCase& c : cases) {
    // Starting from valid lines in each round keeps a switch of the case before from leaking into
    // this one.
    Lines l;
    l.use_alias = c.use_alias;
    l.month_section = c.month_section;
    l.whole_month = c.whole_month;
    SettingsCheck check = Check(l);
    std::string shown = std::string(c.use_alias) + "/" + c.month_section + "/" + c.whole_month;
    EXPECT_EQ(check.error.view(), "") << shown;
    EXPECT_EQ(check.settings.use_alias, c.alias) << shown;
    EXPECT_EQ(check.settings.month_section, c.section) << shown;
    EXPECT_EQ(check.settings.whole_month, c.whole) << shown;
  }
}

// The message is compared whole, so the wording, the two blanks after "Error:" and the line's own
// text in parentheses are all fixed by the table.
struct ErrorCase {
  Lines lines;
  int io_result;
  std::string message;
};

// Gives valid lines with a single field replaced, so that the field is the one possible cause of
// an error. The pointer to member lets a table row name its field; the fields belong to the base
// ConfigLines, and a pointer to a base member converts to one of Lines by itself.
Lines With(std::string Lines::*field, const std::string& value) {
  Lines l;
  l.*field = value;
  return l;
}

TEST(CheckSettingLinesTest, TheFirstProblemGivesItsMessage) {
  // These three beginnings stop at the open parenthesis; a row adds the offending text and the
  // end, so "X" gives "(X)." and an empty line gives "().".
  const std::string line7 = "Error:  Invalid name/alias switch in config line 7 (";
  const std::string line8 = "Error:  Invalid month toggle switch in config line 8 (";
  const std::string line9 = "Error:  Invalid month list toggle switch in config line 9 (";
  const std::string io = "Error:  an error occured reading the configuration file.";
  Lines all_bad;
  all_bad.use_alias = "Y";
  all_bad.month_section = "A";
  all_bad.whole_month = "N";
  Lines all_empty;
  all_empty.use_alias = all_empty.month_section = all_empty.whole_month = "";
  const ErrorCase cases[] = {
      {With(&Lines::use_alias, ""), 0, line7 + ")."},
      {With(&Lines::use_alias, "X"), 0, line7 + "X)."},
      {With(&Lines::use_alias, "Y"), 0, line7 + "Y)."},
      {With(&Lines::use_alias, " N"), 0, line7 + " N)."},  // the first character counts
      {With(&Lines::use_alias, "\xA4"), 0, line7 + "\xA4)."},
      {With(&Lines::month_section, ""), 0, line8 + ")."},
      {With(&Lines::month_section, "A"), 0, line8 + "A)."},
      {With(&Lines::month_section, "true"), 0, line8 + "true)."},
      {With(&Lines::whole_month, ""), 0, line9 + ")."},
      {With(&Lines::whole_month, "N"), 0, line9 + "N)."},
      {With(&Lines::whole_month, "Y"), 0, line9 + "Y)."},
      {all_bad, 0, line7 + "Y)."},
      {all_empty, 0, line7 + ")."},
      {Lines{}, 5, io},
      {all_bad, 100, io},  // an I/O failure is reported before the switches
  };
  for (const ErrorCase& c : cases) {
    SettingsCheck check = Check(c.lines, c.io_result);
    EXPECT_EQ(check.error.view(), c.message)
        << c.lines.use_alias << "/" << c.lines.month_section << "/" << c.lines.whole_month
        << " io " << c.io_result;
  }
}

// The beginning of the message takes 52 characters, so with 250 Qs and the closing ")." it would
// be 304 long. Cut at 255 it keeps 203 Qs and loses the parenthesis and the full stop; the
// overlong text is shortened, not refused.
TEST(CheckSettingLinesTest, AMessageWithALongLineIsCutAt255) {
  Lines l;
  l.use_alias = std::string(250, 'Q');
  SettingsCheck check = Check(l);
  std::string expected = "Error:  Invalid name/alias switch in config line 7 (" + std::string(250, 'Q') + ").";
  EXPECT_EQ(check.error.view(), expected.substr(0, 255));
}

// Text that is no number gives level 0 and no error. Leading blanks are skipped, but a trailing
// blank or a leading tab spoils the number. Values wrap to 16 bits: 40000 - 65536 is -25536, 65536
// becomes 0 and $FFFF becomes -1. In the hexadecimal rows "@" and "G" are the characters just
// before "A" and just after "F", where a wrong range test would show.
TEST(CheckSettingLinesTest, MinLevelTable) {
  const struct {
    const char* text;
    std::int16_t level;
  } cases[] = {
      {"10", 10},         {"10 ", 0},         {"  10", 10},    {"-5", -5},     {"+5", 5},
      {"$1F", 31},        {"$1f", 31},        {"40000", -25536}, {"65536", 0}, {"32767", 32767},
      {"-32768", -32768}, {"32768", -32768},  {"$FFFF", -1},   {"", 0},        {"ten", 0},
      {"\t10", 0},        {"1e3", 0},         {"0", 0},
      // Hexadecimal: both cases of a letter, and what is no digit.
      {"$A", 10},         {"$1A", 26},        {"$a", 10},      {"$f", 15},     {"$F", 15},
      {"$1g", 0},         {"$1G", 0},         {"$1@", 0},
  };
  for (const auto& c : cases) {
    SettingsCheck check = Check(With(&Lines::min_level, c.text));
    EXPECT_EQ(check.error.view(), "") << "'" << c.text << "'";
    EXPECT_EQ(check.settings.min_level, c.level) << "'" << c.text << "'";
  }
}

// The backslash is added unless the line ends in one already or fills all 255 characters. So 254
// characters grow to 255, while 255 stay without a closing backslash, and an empty line becomes
// the root "\".
TEST(CheckSettingLinesTest, MainDirGetsItsBackslash) {
  const struct {
    std::string line;
    std::string main_dir;
  } cases[] = {
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"", "\\"},
      {"\\", "\\"},
      {"C:\\BBS\\\\", "C:\\BBS\\\\"},
      {"/srv/bbs/", "/srv/bbs/\\"},  // a slash is no backslash
      {"bbs ", "bbs \\"},
      {std::string(254, 'd'), std::string(254, 'd') + "\\"},
      {std::string(255, 'd'), std::string(255, 'd')},  // no room: unchanged
      {std::string(254, 'd') + "\\", std::string(254, 'd') + "\\"},
  };
  for (const auto& c : cases) {
    SettingsCheck check = Check(With(&Lines::main_dir, c.line));
    EXPECT_EQ(check.error.view(), "") << c.line;
    EXPECT_EQ(check.settings.main_dir.view(), c.main_dir) << "'" << c.line << "'";
  }
  // The board check looks past an invalid switch at the main directory.
  Lines invalid_switch;
  invalid_switch.whole_month = "X";
  SettingsCheck check = Check(invalid_switch);
  // An error does not leave the settings blank: the main directory is there, completed with its
  // backslash, beside the message.
  EXPECT_NE(check.error.view(), "");
  EXPECT_EQ(check.settings.main_dir.view(), "C:\\BBS\\");
}

// What the command line gives is tested with it (command_options_test.cc).
TEST(ConfigPathTest, FirstParameterOrTheDefault) {
  // An empty text means no parameter was given, and then the default name applies.
  EXPECT_EQ(ConfigPath(Text()).view(), "candles.cfg");
  EXPECT_EQ(ConfigPath(Text("C:\\BBS\\BDAY.CFG")).view(), "C:\\BBS\\BDAY.CFG");
  EXPECT_EQ(ConfigPath(Text("BDAY")).view(), "BDAY");  // nothing added
}

// --- reading the file ------------------------------------------------------

class ReadSettingLinesTest : public ::testing::Test {
 protected:
  // Turns the texts into plain strings, so that one comparison covers the nine lines and a failure
  // prints them.
  static std::vector<std::string> AsStrings(const SettingLines& read) {
    std::vector<std::string> lines;
    for (const Text& line : read.lines) lines.emplace_back(line.view());
    return lines;
  }

  // googletest builds the fixture anew for each test, so files made here do not reach another
  // test. The tests that run a table make a directory per case instead.
  unit::MemoryDir dir_;
};

// The lines of Lines{}, one by one.
const std::vector<std::string> kNineLines = SplitCrLf(ConfigText(Lines{}));

// Puts the end after the last line too; a file whose last line is unfinished needs that end
// removed afterwards.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

TEST_F(ReadSettingLinesTest, TheNineLinesAsTheFileEndsThem) {
  // The table keeps pointers into this string, so it must outlive the loop and stay unchanged.
  const std::string kLine7Error = "Error:  Invalid name/alias switch in config line 7 ().";
  std::vector<std::string> eleven = kNineLines;
  eleven.push_back("tenth");
  eleven.push_back("eleventh");
  std::string cr_no_last_end = Join(kNineLines, "\r");
  cr_no_last_end.pop_back();
  std::vector<std::string> six(kNineLines.begin(), kNineLines.begin() + 6);
  std::vector<std::string> six_read = six;
  six_read.resize(9);
  std::vector<std::string> long_fourth = kNineLines;
  long_fourth[3] = std::string(300, 'B');
  std::vector<std::string> long_fourth_read = kNineLines;
  long_fourth_read[3] = std::string(255, 'B');
  // LF does not end a line, so the whole file lands in the first text with its LFs, and the other
  // eight stay empty.
  std::vector<std::string> lf_read(9);
  lf_read[0] = Join(kNineLines, "\n");

  const struct {
    const char* what;
    std::string bytes;
    bool read_only;
    std::vector<std::string> lines;  // the nine lines read
    const char* error;               // what the check of them says; nullptr: not checked
    int min_level;                   // the level the check takes; -1: not checked
  } cases[] = {
      {"CR LF", Join(kNineLines, "\r\n"), false, kNineLines, "", 10},
      {"CR alone, none after the last line", cr_no_last_end, false, kNineLines, "", 10},
      {"lines after the ninth are ignored", Join(eleven, "\r\n"), false, kNineLines, "", 10},
      {"a read-only file", Join(kNineLines, "\r\n"), true, kNineLines, "", 10},
      {"LF alone makes one long line", Join(kNineLines, "\n"), false, lf_read, kLine7Error.c_str(),
       -1},
      {"Ctrl-Z ends the file",
       "bday.txt\r\nC:\\BBS\r\nN\x1A\r\nLakeside\r\nTrailer\r\n10\r\nN\r\nY\r\nR\r\n", false,
       {"bday.txt", "C:\\BBS", "N", "", "", "", "", "", ""}, kLine7Error.c_str(), -1},
      {"six lines fail on line seven, not on reading", Join(six, "\r\n"), false, six_read,
       kLine7Error.c_str(), 10},
      {"a long line keeps 255 and the next field comes from the next line",
       Join(long_fourth, "\r\n"), false, long_fourth_read, nullptr, -1},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;  // a fresh one for each
    dir.Write("candles.cfg", c.bytes);
    if (c.read_only) dir.MakeReadOnly("candles.cfg");
    SettingLines read = ReadSettingLines(dir.Name("candles.cfg"));
    EXPECT_EQ(read.io_result, 0) << c.what;
    EXPECT_EQ(AsStrings(read), c.lines) << c.what;
    // The code is handed over in the result and must not stay pending as well, since console
    // writes do nothing while an I/O result is pending.
    EXPECT_FALSE(IoResultPending()) << c.what;
    SettingsCheck check = CheckSettingLines(read.lines, read.io_result);
    if (c.error != nullptr) {
      EXPECT_EQ(check.error.view(), c.error) << c.what;
    }
    if (c.min_level != -1) {
      EXPECT_EQ(check.settings.min_level, c.min_level) << c.what;
    }
  }
}

// A read that fails ends the file where it failed, with the read's code as
// the I/O result: the lines before it stay, the rest are empty, and the
// check says the file could not be read. The file is read 128 bytes at a
// time.
TEST_F(ReadSettingLinesTest, AFailedReadKeepsTheLinesBeforeItAndGivesItsCode) {
  std::vector<std::string> long_fourth = kNineLines;
  const std::string first_three = Join({kNineLines[0], kNineLines[1], kNineLines[2]}, "\r\n");
  // Long enough to run past byte 128, so that the second read falls inside this line.
  long_fourth[3] = std::string(200, 'B');
  std::vector<std::string> cut_in_fourth = {kNineLines[0], kNineLines[1], kNineLines[2],
                                            std::string(128 - first_three.size(), 'B')};
  cut_in_fourth.resize(9);
  const struct {
    const char* what;
    std::string bytes;
    // Counted from 1: with 1 nothing is read at all, with 2 the first 128 bytes are.
    int failed_read;
    std::vector<std::string> lines;
  } cases[] = {
      {"the first read", Join(kNineLines, "\r\n"), 1, std::vector<std::string>(9)},
      {"the second read, inside line 4", Join(long_fourth, "\r\n"), 2, cut_in_fourth},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    dir.Write("candles.cfg", c.bytes);
    // Declared outside the block so that the result is still there once the fault session has
    // ended.
    SettingLines read;
    {
      unit::FaultSession faults;
      faults.host.FailCall(HostCall::kRead, c.failed_read, io_code::kDiskReadError,
                           dir.Path("candles.cfg"));
      read = ReadSettingLines(dir.Name("candles.cfg"));
      EXPECT_FALSE(IoResultPending()) << c.what;
    }
    EXPECT_EQ(read.io_result, io_code::kDiskReadError) << c.what;
    EXPECT_EQ(AsStrings(read), c.lines) << c.what;
    EXPECT_EQ(CheckSettingLines(read.lines, read.io_result).error.view(),
              "Error:  an error occured reading the configuration file.")
        << c.what;
  }
}

// Two ways to fail at the opening: the name belongs to a directory, or nothing has that name. The
// test asks for a code other than 0 and does not fix which one.
TEST_F(ReadSettingLinesTest, AFileThatCannotBeOpenedGivesEmptyLinesAndAnIoResult) {
  dir_.MakeDir("candles.cfg");
  SettingLines read = ReadSettingLines(dir_.Name("candles.cfg"));
  EXPECT_NE(read.io_result, 0);
  for (const Text& line : read.lines) EXPECT_TRUE(line.empty());
  EXPECT_FALSE(IoResultPending());
  EXPECT_EQ(CheckSettingLines(read.lines, read.io_result).error.view(),
            "Error:  an error occured reading the configuration file.");

  SettingLines missing = ReadSettingLines(dir_.Name("missing.cfg"));
  EXPECT_NE(missing.io_result, 0);
  EXPECT_FALSE(IoResultPending());
}

}  // namespace

// The reason a run gives on standard error for an invalid switch: the line's
// rule, unless the file's lines end in LF alone, which is then what to mend,
// whichever line the console blames.
TEST(LoadSettingsTest, LfLineEndsAreBlamedOnStandardErrorWhateverLineFails) {
  const std::string lf_reason =
      "candles5: /board/candles.cfg: the lines end in LF alone, not CR LF (DOS text): mend it "
      "with unix2dos /board/candles.cfg, or save it with the editor's DOS line ends\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string console_error;
    std::string error_output;
  };
  std::vector<std::string> bad_line8 = kNineLines;
  bad_line8[7] = "maybe";
  const Case cases[] = {
      {"CR LF, line 8 invalid", Join(bad_line8, "\r\n"),
       "Error:  Invalid month toggle switch in config line 8 (maybe).",
       "candles5: /board/candles.cfg: line 8 must start with Y or N\n"},
      {"LF alone", Join(kNineLines, "\n"),
       "Error:  Invalid name/alias switch in config line 7 ().", lf_reason},
      // Lines 1 to 7 end in CR LF, the last two in LF: line 8 holds "Y\nR\n".
      {"LF alone after line 7",
       Join(std::vector<std::string>(kNineLines.begin(), kNineLines.begin() + 7), "\r\n") +
           "Q\nR\n",
       "Error:  Invalid month toggle switch in config line 8 (Q\nR\n).", lf_reason},
      {"an LF inside line 4, line 9 invalid",
       Join({"BDAY.TXT", "bbs", "N", "Lake\nside", "Hi", "10", "N", "Y", "X"}, "\r\n"),
       "Error:  Invalid month list toggle switch in config line 9 (X).", lf_reason},
  };
  for (const Case& c : cases) {
    unit::MemoryDir dir;
    dir.Write("candles.cfg", c.bytes);
    MemoryHost& host = unit::TestHost();
    // The host's standard error may hold bytes from earlier tests, so the comparison starts at the
    // length noted here.
    const std::size_t errors_before = host.StandardErrorBytes().size();
    // Must come before the load, because the expected reasons begin with this name.
    SetProgramName("candles5");
    unit::OutputMark output;
    Settings settings;
    Outcome outcome = LoadSettings(dir.Name("candles.cfg"), settings);
    EXPECT_EQ(unit::ExitCodeOf(outcome), 1) << c.what;
    // Comparing the end alone leaves room for output ahead of the error; standard error below is
    // compared whole.
    EXPECT_TRUE(output.Since().ends_with(c.console_error + "\r\n")) << c.what << ": "
                                                                    << output.Since();
    EXPECT_EQ(host.StandardErrorBytes().substr(errors_before), c.error_output) << c.what;
  }
}
