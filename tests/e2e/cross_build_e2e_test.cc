// The Windows programs against this build's: each board is made twice, one
// copy for each build, both are run alike, and the consoles, exit codes and
// everything left on the boards must be the same bytes. The Windows tools
// must make the committed example user files and the preview's reviewed
// outputs byte for byte. Runs when the programs under test are the Windows
// build's (scripts/windows-test.sh); skipped otherwise.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree (for the example boards)"
#endif

namespace {

namespace fs = std::filesystem;

// CrossCases() supplies the rows of this table. For each row CrossBuildTest builds two boards with
// the same maker, runs one build's program on each and compares the outcomes, using Tree() for the
// files. The WindowsToolsTest tests stand apart from the table: they find their executables
// through environment variables and hold the results against files of the source tree. Both kinds
// of test start their programs through RunCandles with a fixed date, so that runs to be compared
// see the same day.
struct CrossCase {
  const char* name;
  int edition;  // 5 or 10
  // Called twice for a case, once for each build's board, so what it writes may depend on its
  // arguments only; anything else would make the two boards differ before the run.
  std::function<void(const TempBoard&, const UserRecordLayout&)> make_board;
  // The program starts in this folder, but the comparison still covers the whole board from its
  // root.
  std::string work_dir;  // relative to the board's root
  std::vector<std::string> args;
  std::string date;
  // Checked against the native run; the Windows run is then held to the native one, which ties
  // both to this number.
  int exit_code;  // what both must give: the case shows what it claims
  // Writes to /dev/full fail for want of space. The default lets the other rows leave this field
  // out.
  bool stdout_to_dev_full = false;
};

// gtest prints a case by its name.
void PrintTo(const CrossCase& c, std::ostream* out) { *out << c.name; }

// Every entry of the board, directories marked with a trailing '/', with
// the bytes of each file.
std::map<std::string, std::string> Tree(const TempBoard& board) {
  // The map sorts by name, so the order in which the file system lists the entries, which is
  // unspecified, cannot make two equal boards differ.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(board.Root())) {
    // Names are relative because the two boards have different roots, and generic_string() keeps
    // '/' as the separator.
    std::string name = fs::relative(entry.path(), board.Root()).generic_string();
    if (entry.is_directory()) {
      // An empty folder thus counts as an entry, and cannot pass for an empty file of the same
      // name.
      tree[name + "/"] = "";
    } else {
      tree[name] = board.Read(name);
    }
  }
  return tree;
}

// The contents of example/ land directly in the board's root, not in a folder named example. The
// one copy serves both editions: edition 5 runs in the root and edition 10 in board10.
void CopyExample(const TempBoard& board) {
  fs::copy(fs::path(CANDLES_SOURCE_DIR) / "example", board.Root(), fs::copy_options::recursive);
}

// The same users are laid out as the given edition's records, so one maker serves both 5 and 10.
void Lakeside(const TempBoard& board, const UserRecordLayout& layout, const ConfigLines& config) {
  board.Write("candles.cfg", ConfigText(config));
  board.Write(kUserFile, UserFileBytes(layout, LakesideUsers()));
}

ConfigLines Colour() {
  ConfigLines config;
  config.colour_flag = "Y";
  config.whole_month = "A";
  config.use_alias = "A";
  return config;
}

std::vector<CrossCase> CrossCases() {
  // The layout is ignored: the example comes with its user files already made for each edition.
  auto example = [](const TempBoard& board, const UserRecordLayout&) { CopyExample(board); };
  auto lakeside = [](const TempBoard& board, const UserRecordLayout& layout) {
    Lakeside(board, layout, ConfigLines{});
  };
  return {
      {"Example5", 5, example, "", {}, "2024-02-29 08:00:00", 0},
      {"Example5OnNewYearsEve", 5, example, "", {"candles.cfg"}, "1999-12-31 23:00:00", 0},
      {"Example10", 10, example, "board10", {}, "2024-02-29 08:00:00", 0},
      {"Example10InJuly", 10, example, "board10", {}, "2025-07-04 08:00:00", 0},
      {"Lakeside5", 5, lakeside, "", {}, kFriday3May1996, 0},
      {"Lakeside10", 10, lakeside, "", {}, kFriday3May1996, 0},
      {"LakesideColourAliasesWholeMonth", 5,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         Lakeside(board, layout, Colour());
       },
       "", {}, kFriday3May1996, 0},
      {"LakesideWithPreviousBulletinAndBackup", 10,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         Lakeside(board, layout, ConfigLines{});
         board.Write("BDAY.TXT", "last night's bulletin\r\n");
         board.Write("BDAY.BAK", "the night before\r\n");
       },
       "", {}, kFriday3May1996, 0},
      {"BulletinOnStandardOutput", 5,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         ConfigLines config;
         // With no path the bulletin goes to standard output, so the comparison of the consoles
         // covers it, not that of the boards.
         config.bulletin_path = "";
         Lakeside(board, layout, config);
       },
       "", {}, kFriday3May1996, 0},
      {"MissingUserFile", 5,
       [](const TempBoard& board, const UserRecordLayout&) {
         board.Write("candles.cfg", ConfigText(ConfigLines{}));
         // The folder is there and only users.dat is lacking, so the run fails at the file itself.
         board.MakeDir("bbs/mwork");
       },
       "", {}, kFriday3May1996, 1},
      {"MissingConfiguration", 10, [](const TempBoard&, const UserRecordLayout&) {}, "",
       {"NOPE.CFG"}, kFriday3May1996, 1},
      {"BadConfigurationLine", 5,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         ConfigLines config;
         // A switch counts by its first letter, and 'm' is not one that this line accepts.
         config.month_section = "maybe";
         Lakeside(board, layout, config);
       },
       "", {}, kFriday3May1996, 1},
      {"ReadOnlyBulletin", 10,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         Lakeside(board, layout, ConfigLines{});
         board.Write("BDAY.TXT", "last night's bulletin\r\n");
         board.Chmod("BDAY.TXT", 0444);
       },
       "", {}, kFriday3May1996, 1},
      {"IncompleteLastRecord", 10,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         board.Write("candles.cfg", ConfigText(ConfigLines{}));
         // The 100 bytes follow whole records, so the file ends in the middle of one.
         board.Write(kUserFile, UserFileBytes(layout, LakesideUsers()) + std::string(100, 'x'));
       },
       "", {}, kFriday3May1996, 1},
      {"TooManyBirthdaysToday", 5,
       [](const TempBoard& board, const UserRecordLayout& layout) {
         ConfigLines config;
         config.month_section = "N";
         board.Write("candles.cfg", ConfigText(config));
         std::vector<UserFields> users;
         // All 2400 users have their birthday on the run's date, 3 May, which is more names than
         // the program can store; it ends with runtime error 203.
         for (int i = 0; i < 2400; ++i) users.push_back({"USER " + std::to_string(i), "", "05/03/60", 10});
         board.Write(kUserFile, UserFileBytes(layout, users));
       },
       "", {}, kFriday3May1996, 203},
      {"ConsoleOnAFullDevice", 5, lakeside, "", {}, kFriday3May1996, 101, true},
  };
}

// The program each line of standard error begins with ("candles5: ...").
std::vector<std::string> ErrorLinePrograms(const std::string& error_output) {
  // For example, "candles5: a: b\ncandles5: c\n" gives {"candles5", "candles5"}: the number of
  // lines and their order are kept, the wording is dropped.
  std::vector<std::string> programs;
  for (std::size_t at = 0; at < error_output.size();) {
    std::size_t end = error_output.find('\n', at);
    // A last line without its newline still counts.
    if (end == std::string::npos) end = error_output.size();
    std::string line = error_output.substr(at, end - at);
    // A line without ": " is kept whole, since find() then gives npos, so an unexpected message
    // shows up in the comparison.
    programs.push_back(line.substr(0, line.find(": ")));
    at = end + 1;
  }
  return programs;
}

class CrossBuildTest : public ::testing::TestWithParam<CrossCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp() keeps the test body from running, so the body can take Candles5() and
    // Candles10() to be the Windows programs.
    if (!TestingWindowsPrograms()) {
      GTEST_SKIP() << "compares the Windows programs (CANDLES5_PATH, CANDLES10_PATH) with this build's";
    }
  }
};

TEST_P(CrossBuildTest, SameBulletinsConsolesAndExitCodes) {
  const CrossCase& c = GetParam();
  const ProgramUnderTest& native = c.edition == 5 ? NativeCandles5() : NativeCandles10();
  const ProgramUnderTest& windows = c.edition == 5 ? Candles5() : Candles10();
  // Each build has its own board, because a run changes the files that the other must still find
  // as they were.
  TempBoard native_board;
  TempBoard windows_board;
  c.make_board(native_board, *native.layout);
  c.make_board(windows_board, *windows.layout);
  // Fatal, because after an unequal start a later difference would say nothing about the programs.
  ASSERT_EQ(Tree(windows_board), Tree(native_board)) << "the two boards are made alike";
  RunOptions options;
  options.stdout_to_dev_full = c.stdout_to_dev_full;

  RunResult native_run =
      RunCandles(native.path, native_board.Path(c.work_dir), c.args, c.date, options);
  RunResult windows_run =
      RunCandles(windows.path, windows_board.Path(c.work_dir), c.args, c.date, options);

  EXPECT_EQ(native_run.exit_code, c.exit_code) << ::testing::PrintToString(native_run);
  EXPECT_EQ(windows_run.exit_code, native_run.exit_code);
  EXPECT_EQ(windows_run.output, native_run.output);
  // Standard error names the files as each system does, in its words: the
  // same lines of the same program, nothing after a good run.
  EXPECT_EQ(ErrorLinePrograms(windows_run.error_output), ErrorLinePrograms(native_run.error_output))
      << windows_run.error_output << native_run.error_output;
  // The Windows run is then silent too: any text at all would have given ErrorLinePrograms() at
  // least one entry.
  if (native_run.exit_code == 0) {
    EXPECT_EQ(native_run.error_output, "");
  }
  EXPECT_FALSE(windows_run.timed_out);
  // Taken again after the runs, this covers the bulletin, its backup and any file left behind.
  EXPECT_EQ(Tree(windows_board), Tree(native_board));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, CrossBuildTest, ::testing::ValuesIn(CrossCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The Windows build's tool that the environment variable names, or "" (the
// test is then skipped).
std::string WindowsTool(const char* variable) {
  const char* path = std::getenv(variable);
  // The null check must come first, as a string_view cannot be made from a null pointer. A path
  // without ".exe" gives "", so a native tool is skipped and not tested as a Windows one.
  return path != nullptr && std::string_view(path).ends_with(".exe") ? std::string(path) : "";
}

std::string SourceFile(const std::string& relative) {
  // Binary mode keeps CR LF and Ctrl-Z as they are on disk. A file that cannot be opened reads as
  // "".
  std::ifstream in(fs::path(CANDLES_SOURCE_DIR) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WindowsToolsTest, MkusersMakesTheExampleUserFiles) {
  std::string mkusers = WindowsTool("CANDLES_MKUSERS_PATH");
  if (mkusers.empty()) GTEST_SKIP() << "CANDLES_MKUSERS_PATH names no candles-mkusers.exe";
  TempBoard board;
  board.Write("users.txt", SourceFile("example/users.txt"));
  for (const auto& [edition, committed] :
       {std::pair{"5", "example/mwork/users.dat"}, std::pair{"10", "example/board10/mwork/users.dat"}}) {
    // Both editions write to the same name, so the second pass finds the first one's users.dat in
    // place; hence --force.
    RunResult run = RunCandles(mkusers, board.Root(),
                               {"--force", "--edition", edition, "--output", "users.dat",
                                "users.txt"},
                               kFriday3May1996);
    EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
    EXPECT_EQ(board.Read("users.dat"), SourceFile(committed)) << "edition " << edition;
  }
  // A bad line is reported with its number, and nothing is written.
  board.Remove("users.dat");
  // There is no month 13. The line is the first of its file, hence "bad.txt:1:" below.
  board.Write("bad.txt", "JOHN DOE | | 13/01/70 | 10\r\n");
  RunResult bad = RunCandles(mkusers, board.Root(),
                             {"--edition", "5", "--output", "users.dat", "bad.txt"}, kFriday3May1996);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.error_output.find("bad.txt:1:"), std::string::npos) << bad.error_output;
  EXPECT_FALSE(board.Exists("users.dat"));
}

TEST(WindowsToolsTest, ViewShowsTheWorkedExampleAsReviewed) {
  std::string view = WindowsTool("CANDLES_VIEW_PATH");
  if (view.empty()) GTEST_SKIP() << "CANDLES_VIEW_PATH names no candles-view.exe";
  TempBoard board;
  for (const char* kind : {"colour", "plain"}) {
    std::string bulletin = SourceFile(std::string("tests/view/data/worked_example_") + kind + ".txt");
    // SourceFile() gives "" for a file it cannot open, and an empty bulletin would test nothing.
    ASSERT_FALSE(bulletin.empty()) << kind;
    board.Write("BDAY.TXT", bulletin);
    // The empty option stands for a run without any, whose output is the .ansi file.
    for (const auto& [option, golden] :
         {std::pair{"", ".ansi"}, std::pair{"--html", ".html"}, std::pair{"--ans", ".ans"}}) {
      std::string expected =
          SourceFile(std::string("tests/view/golden/worked_example_") + kind + golden);
      std::vector<std::string> args;
      // Pushing "" would hand the tool an empty argument instead of none.
      if (*option != '\0') args.push_back(option);
      // Only this copy gets the file name; args stays without one, so that the second run reads
      // standard input.
      std::vector<std::string> from_file = args;
      from_file.push_back("BDAY.TXT");
      RunResult run = RunCandles(view, board.Root(), from_file, kFriday3May1996);
      EXPECT_EQ(run.exit_code, 0) << kind << golden;
      EXPECT_EQ(run.output, expected) << kind << golden;
      // Standard input in binary mode: CR LF and Ctrl-Z reach the preview.
      RunOptions input;
      input.stdin_source = StdinSource::kFile;
      input.stdin_bytes = bulletin;
      RunResult piped = RunCandles(view, board.Root(), args, kFriday3May1996, input);
      EXPECT_EQ(piped.output, expected) << kind << golden << " from standard input";
    }
  }
}

// The tools answer /? and -? with their help, as the programs do on
// Windows.
TEST(WindowsToolsTest, SlashQuestionShowsTheHelp) {
  for (const char* variable : {"CANDLES_VIEW_PATH", "CANDLES_MKUSERS_PATH"}) {
    std::string tool = WindowsTool(variable);
    if (tool.empty()) GTEST_SKIP() << variable << " names no Windows tool";
    TempBoard board;
    // The answer to --help is the yardstick: both other spellings must give exactly the same text.
    RunResult help = RunCandles(tool, board.Root(), {"--help"}, kFriday3May1996);
    ASSERT_EQ(help.exit_code, 0) << variable;
    EXPECT_NE(help.output.find("/?"), std::string::npos) << help.output;
    for (const char* word : {"/?", "-?"}) {
      RunResult run = RunCandles(tool, board.Root(), {word}, kFriday3May1996);
      EXPECT_EQ(run.exit_code, 0) << variable << " " << word;
      EXPECT_EQ(run.output, help.output) << variable << " " << word;
      EXPECT_EQ(run.error_output, "") << variable << " " << word;
    }
    // Asking for help leaves no file behind.
    EXPECT_EQ(board.List(), std::vector<std::string>{}) << variable;
  }
}

}  // namespace
