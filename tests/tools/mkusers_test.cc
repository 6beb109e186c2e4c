// candles-mkusers run as a user runs it: a list in a temporary directory,
// the user file it writes compared byte for byte with the records of the
// users the list names (the record encoder itself is checked against the
// programs' decoder by the unit tests).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "text/program_version.h"
#include "userfile/user_record_layout.h"

#ifndef MKUSERS_PATH
#error "MKUSERS_PATH must name the built candles-mkusers"
#endif

namespace {

// Any fixed moment: the tool does not look at the clock.
constexpr char kAnyDate[] = "2000-01-01 00:00:00";

RunResult RunMkUsers(const TempBoard& board, const std::vector<std::string>& args) {
  return RunCandles(MKUSERS_PATH, board.Root(), args, kAnyDate);
}

// Each edition the tool writes (its --edition argument) and the layout of
// its records.
struct EditionPlaces {
  const char* edition;
  const UserRecordLayout* layout;
};
constexpr EditionPlaces kEdition5{"5", &kLayout5xx};
constexpr EditionPlaces kEdition10{"10", &kLayout10};

void PrintTo(const EditionPlaces& e, std::ostream* out) { *out << "edition " << e.edition; }

// One record of the edition, from the record encoder.
std::string RecordBytes(const EditionPlaces& e, const UserFields& user) {
  return UserRecordBytes(*e.layout, user);
}

class MkUsersEditionTest : public ::testing::TestWithParam<EditionPlaces> {
 protected:
  TempBoard board_;
};

INSTANTIATE_TEST_SUITE_P(Editions, MkUsersEditionTest, ::testing::Values(kEdition5, kEdition10),
                         [](const auto& info) { return std::string("Edition") + info.param.edition; });

TEST_P(MkUsersEditionTest, ListGivesExactRecords) {
  const EditionPlaces& e = GetParam();
  // A name that fills its field exactly is stored without a NUL.
  std::string full_name(e.layout->real_name.width, 'N');
  std::string full_alias(e.layout->alias.width, 'a');
  board_.Write("users.txt",
               "# comment line\n"
               "\n"
               "   Jane Doe |  JD  | 05/03/61 | 10\n"
               "John Roe|Johnny|02/29/80|-1\r\n"
               "\t# indented comment\n"
               "Sysop||12/31/99|32767\n" +
                   full_name + "|" + full_alias + "|01/01/00|-32768\n"
                   "Last Line|\x8E\x99|07/04/76|+256");  // CP437 bytes, no final line end
  RunResult run = RunMkUsers(board_, {"--edition", e.edition, "--output", "users.dat", "users.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output, "");

  std::string expected = RecordBytes(e, {"Jane Doe", "JD", "05/03/61", 10}) +
                         RecordBytes(e, {"John Roe", "Johnny", "02/29/80", -1}) +
                         RecordBytes(e, {"Sysop", "", "12/31/99", 32767}) +
                         RecordBytes(e, {full_name, full_alias, "01/01/00", -32768}) +
                         RecordBytes(e, {"Last Line", "\x8E\x99", "07/04/76", 256});
  EXPECT_EQ(board_.Read("users.dat"), expected);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"users.dat", "users.txt"}));
}

TEST_P(MkUsersEditionTest, ListOnStandardInputAndEmptyList) {
  const EditionPlaces& e = GetParam();
  RunOptions options;
  options.stdin_source = StdinSource::kPipe;
  options.stdin_bytes = "A|B|10/10/10|7\n";
  RunResult run = RunCandles(MKUSERS_PATH, board_.Root(),
                             {"--edition", e.edition, "-o", "piped.dat", "-"}, kAnyDate, options);
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(board_.Read("piped.dat"), RecordBytes(e, {"A", "B", "10/10/10", 7}));

  // A list of comments only makes an empty user file: a board with no users.
  board_.Write("none.txt", "# nobody yet\n\n");
  run = RunMkUsers(board_, {"--edition", e.edition, "-o", "none.dat", "none.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_TRUE(board_.Exists("none.dat"));
  EXPECT_EQ(board_.Read("none.dat"), "");
}

TEST_P(MkUsersEditionTest, NameOneLongerThanItsFieldIsRejected) {
  const EditionPlaces& e = GetParam();
  const std::size_t real_name_width = e.layout->real_name.width;
  const std::size_t alias_width = e.layout->alias.width;
  board_.Write("real.txt", std::string(real_name_width + 1, 'N') + "|x|01/01/01|1\n");
  board_.Write("alias.txt", "x|" + std::string(alias_width + 1, 'a') + "|01/01/01|1\n");
  for (const auto& [list, width] :
       {std::pair{"real.txt", real_name_width}, {"alias.txt", alias_width}}) {
    RunResult run = RunMkUsers(board_, {"--edition", e.edition, "-o", "users.dat", list});
    EXPECT_EQ(run.exit_code, 1) << list;
    EXPECT_NE(run.error_output.find(std::string(list) + ":1: "), std::string::npos) << run.error_output;
    EXPECT_NE(run.error_output.find("at most " + std::to_string(width) + " fit"), std::string::npos)
        << run.error_output;
    EXPECT_FALSE(board_.Exists("users.dat")) << list;
  }
}

// A list with one bad line: its number is named, the exit code is 1, and
// nothing is written: an existing user file keeps its bytes, and no
// temporary file is left behind.
struct BadLineCase {
  const char* bad_line;
  const char* message_part;
};

void PrintTo(const BadLineCase& c, std::ostream* out) { *out << '"' << c.bad_line << '"'; }

class MkUsersBadLineTest : public ::testing::TestWithParam<BadLineCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, MkUsersBadLineTest,
    ::testing::Values(BadLineCase{"Ann|A|13/01/70|10", "month must be 01 to 12"},
                      BadLineCase{"Ann|A|00/01/70|10", "month must be 01 to 12"},
                      BadLineCase{"Ann|A|02/30/70|10", "day must be 01 to 29 in month 02"},
                      BadLineCase{"Ann|A|04/31/70|10", "day must be 01 to 30 in month 04"},
                      BadLineCase{"Ann|A|01/00/70|10", "day must be 01 to 31"},
                      BadLineCase{"Ann|A|1/5/70|10", "must be MM/DD/YY"},
                      BadLineCase{"Ann|A|01-05-70|10", "must be MM/DD/YY"},
                      BadLineCase{"Ann|A|01/05/1970|10", "must be MM/DD/YY"},
                      BadLineCase{"Ann|A||10", "must be MM/DD/YY"},
                      BadLineCase{"Ann|A|01/05/70|", "is not a whole number"},
                      BadLineCase{"Ann|A|01/05/70|ten", "is not a whole number"},
                      BadLineCase{"Ann|A|01/05/70|10 5", "is not a whole number"},
                      BadLineCase{"Ann|A|01/05/70|+-5", "is not a whole number"},
                      BadLineCase{"Ann|A|01/05/70|32768", "outside -32768..32767"},
                      BadLineCase{"Ann|A|01/05/70|-32769", "outside -32768..32767"},
                      BadLineCase{"Ann|A|01/05/70", "found 3"},
                      BadLineCase{"Ann|A|01/05/70|10|x", "found 5"},
                      BadLineCase{"Ann\x01|A|01/05/70|10", "control character"}),
    [](const auto& info) { return "Case" + std::to_string(info.index + 1); });

TEST_P(MkUsersBadLineTest, NamesTheLineAndWritesNothing) {
  const BadLineCase& c = GetParam();
  for (const char* edition : {"5", "10"}) {
    TempBoard board;
    board.Write("users.dat", "old user file");
    board.Write("users.txt", std::string("# line 1\nGood|G|01/01/01|10\n\n") + c.bad_line +
                                 "\nAlso Good|AG|02/02/02|20\n");
    // Even --force leaves the old file as it is.
    RunResult run =
        RunMkUsers(board, {"--force", "--edition", edition, "--output", "users.dat", "users.txt"});
    EXPECT_EQ(run.exit_code, 1) << c.bad_line;
    EXPECT_NE(run.error_output.find("users.txt:4: "), std::string::npos) << run.error_output;
    EXPECT_NE(run.error_output.find(c.message_part), std::string::npos) << run.error_output;
    EXPECT_EQ(run.error_output.find("users.txt:2:"), std::string::npos) << run.error_output;
    EXPECT_EQ(board.Read("users.dat"), "old user file") << c.bad_line;
    EXPECT_EQ(board.List(), (std::vector<std::string>{"users.dat", "users.txt"})) << c.bad_line;
  }
}

TEST(MkUsersTest, EveryBadLineIsReported) {
  TempBoard board;
  board.Write("users.txt", "A|a|01/01/01|1\nB|b|99/01/01|1\nC|c|01/01/01|1\nD|d|01/01/01\n");
  RunResult run = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "users.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.error_output.find("users.txt:2: "), std::string::npos) << run.error_output;
  EXPECT_NE(run.error_output.find("users.txt:4: "), std::string::npos) << run.error_output;
  EXPECT_NE(run.error_output.find("2 bad lines; users.dat not written"), std::string::npos)
      << run.error_output;
  EXPECT_FALSE(board.Exists("users.dat"));
}

TEST(MkUsersTest, CommandLineErrorsExitWithTwoAndWriteNothing) {
  TempBoard board;
  board.Write("users.txt", "A|a|01/01/01|1\n");
  const std::vector<std::vector<std::string>> cases = {
      {"-o", "users.dat", "users.txt"},                                  // no edition
      {"--edition", "7", "-o", "users.dat", "users.txt"},                // unknown edition
      {"--edition", "5", "users.txt"},                                   // no output
      {"--edition", "5", "-o", "users.dat"},                             // no list
      {"--edition", "5", "-o", "users.dat", "users.txt", "--generate", "3"},  // both
      {"--edition", "5", "-o", "users.dat", "--generate", "many"},
      {"--edition", "5", "-o", "users.dat", "--frobnicate", "users.txt"},
      {"--edition", "5", "-o", "users.dat", "--generate", "3", "--months", "0"},
      {"--edition", "5", "-o", "users.dat", "--generate", "3", "--months", "2,13"},
      {"--edition", "5", "-o", "users.dat", "--months", "2", "users.txt"},
  };
  for (const auto& args : cases) {
    RunResult run = RunMkUsers(board, args);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.error_output.find("usage: candles-mkusers"), std::string::npos)
        << ::testing::PrintToString(args);
    EXPECT_FALSE(board.Exists("users.dat")) << ::testing::PrintToString(args);
  }
  RunResult missing = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "absent.txt"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.error_output.find("cannot read absent.txt"), std::string::npos);
  EXPECT_FALSE(board.Exists("users.dat"));
}

enum class Stream { kNeither, kOut, kErr };

struct OptionCase {
  std::vector<std::string> args;
  int exit_code;
  Stream written;    // the stream that gets output; the other stays empty
  std::string text;  // all of that output
};

// Help and version go to standard output with exit code 0; an unknown
// option is named on standard error, followed by the help text, with exit
// code 2. The first of these options ends the command line.
TEST(MkUsersTest, OptionsShowHelpAndVersionAndRejectUnknownOnes) {
  TempBoard board;
  board.Write("users.txt", "A|a|01/01/01|1\n");
  const std::string version = std::string("candles-mkusers ") + kVersionText + "\nCANDLES v" +
                              kVersionText + " " + kCreditText + "\n";
  const std::string help = RunMkUsers(board, {"--help"}).output;
  ASSERT_EQ(help.rfind("usage: candles-mkusers --edition 5|10 --output FILE LIST\n", 0), 0u) << help;
  // Both spellings of each option; no line wider than the screen.
  for (const char* spelling : {"-h, --help", "-V, --version", "-o, --output", "-f, --force",
                               "--edition", "--generate", "--seed", "--months"}) {
    EXPECT_NE(help.find(spelling), std::string::npos) << spelling;
  }
  for (std::size_t from = 0, end; (end = help.find('\n', from)) != std::string::npos;
       from = end + 1) {
    EXPECT_LE(end - from, 80u) << help.substr(from, end - from);
  }
  const std::string after_usage = "\n" + help;
  const OptionCase cases[] = {
      {{"--help"}, 0, Stream::kOut, help},
      {{"-h"}, 0, Stream::kOut, help},
      {{"--edition", "5", "-o", "users.dat", "--help", "users.txt"}, 0, Stream::kOut, help},
      {{"--help", "--no-such-option"}, 0, Stream::kOut, help},
      {{"--version"}, 0, Stream::kOut, version},
      {{"-V"}, 0, Stream::kOut, version},
      {{"--edition", "10", "-V", "users.txt"}, 0, Stream::kOut, version},
      {{"-V", "--help"}, 0, Stream::kOut, version},
      {{"-x"}, 2, Stream::kErr, "candles-mkusers: unknown option -x" + after_usage},
      {{"--edition", "5", "-o", "users.dat", "-hV", "users.txt"}, 2, Stream::kErr,
       "candles-mkusers: unknown option -hV" + after_usage},
      {{"--VERSION"}, 2, Stream::kErr, "candles-mkusers: unknown option --VERSION" + after_usage},
      {{"--version=1"}, 2, Stream::kErr, "candles-mkusers: unknown option --version=1" + after_usage},
      {{"-x", "--help"}, 2, Stream::kErr, "candles-mkusers: unknown option -x" + after_usage},
      // The Windows build's help words are no option here.
      {{"-?"}, 2, Stream::kErr, "candles-mkusers: unknown option -?" + after_usage},
  };
  for (const OptionCase& c : cases) {
    std::string what = ::testing::PrintToString(c.args);
    RunResult run = RunMkUsers(board, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_EQ(run.output, c.written == Stream::kOut ? c.text : "") << what;
    EXPECT_EQ(run.error_output, c.written == Stream::kErr ? c.text : "") << what;
    EXPECT_EQ(board.List(), (std::vector<std::string>{"users.txt"})) << what;
  }
  // A lone "-" is the list on standard input (here /dev/null: no users),
  // not an option.
  RunResult run = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "-"});
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(board.Read("users.dat"), "");
}

// A list that cannot be read is reported like the other errors, with exit
// code 1, and nothing is written: an existing user file keeps its bytes
// and no temporary file is left. Every case here fails for root too.
TEST(MkUsersTest, UnreadableListIsReportedAndWritesNothing) {
  struct Case {
    std::string list;
    std::string message;  // all of standard error
  };
  const Case cases[] = {
      {"folder", "candles-mkusers: cannot read folder: Is a directory\n"},
      {"absent.txt", "candles-mkusers: cannot read absent.txt: No such file or directory\n"},
      // Opens, but its first read fails: the memory at address 0 is not mapped.
      {"/proc/self/mem", "candles-mkusers: cannot read /proc/self/mem: Input/output error\n"},
  };
  for (const Case& c : cases) {
    TempBoard board;
    board.MakeDir("folder");
    board.Write("users.dat", "old user file");
    RunResult run = RunMkUsers(board, {"--force", "--edition", "5", "-o", "users.dat", c.list});
    EXPECT_EQ(run.exit_code, 1) << c.list;
    EXPECT_EQ(run.output, "") << c.list;
    EXPECT_EQ(run.error_output, c.message) << c.list;
    EXPECT_EQ(board.Read("users.dat"), "old user file") << c.list;
    EXPECT_EQ(board.List(), (std::vector<std::string>{"folder", "users.dat"})) << c.list;
  }
}

// Root reads a file without read permission, so this case runs only for
// other users.
TEST(MkUsersTest, ListWithoutReadPermissionIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempBoard board;
  board.Write("users.txt", "A|a|01/01/01|1\n");
  board.Chmod("users.txt", 0200);
  RunResult run = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "users.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error_output, "candles-mkusers: cannot read users.txt: Permission denied\n");
  EXPECT_EQ(board.List(), (std::vector<std::string>{"users.txt"}));
}

// The user file gets the mode of any newly created file, 0666 less the
// umask, whatever mode the file it replaces had.
TEST(MkUsersTest, WrittenFileHasTheModeOfANewFile) {
  for (mode_t mask : {022, 077, 002, 027, 0}) {
    TempBoard board;
    board.Write("users.dat", "old user file");
    board.Chmod("users.dat", 0640);
    mode_t saved = umask(mask);
    RunResult run =
        RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "-f", "--generate", "3"});
    RunResult fresh = RunMkUsers(board, {"--edition", "10", "-o", "fresh.dat", "--generate", "3"});
    umask(saved);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_EQ(fresh.exit_code, 0) << fresh.error_output;
    for (const char* name : {"users.dat", "fresh.dat"}) {
      struct stat status;
      ASSERT_EQ(stat(board.Path(name).c_str(), &status), 0) << name;
      EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << name << ", umask 0" << std::oct << mask;
    }
    EXPECT_EQ(board.List(), (std::vector<std::string>{"fresh.dat", "users.dat"}));
  }
}

// A failure at any step of writing leaves no temporary file behind, and an
// existing user file as it was.
TEST(MkUsersTest, FailedWriteRemovesTheTemporaryFile) {
  struct Case {
    std::string what;
    std::string output;
    std::optional<std::uint64_t> size_limit;  // RLIMIT_FSIZE of the run
    std::string message_part;                 // of standard error
    std::vector<std::string> left;            // the board's entries afterwards
  };
  const Case cases[] = {
      {"a write fails: the file grows past the size limit", "users.dat", 65536,
       "cannot write users.dat.tmp.", {"users.dat"}},
      {"the rename fails: the output is a directory", "folder", std::nullopt,
       "cannot rename folder.tmp.", {"folder", "users.dat"}},
      {"no temporary file: the output's directory is missing", "missing/users.dat", std::nullopt,
       "cannot create a temporary file beside missing/users.dat: No such file or directory",
       {"users.dat"}},
  };
  for (const Case& c : cases) {
    TempBoard board;
    board.Write("users.dat", "old user file");
    if (c.output == "folder") board.MakeDir("folder");
    RunOptions options;
    options.file_size_limit_bytes = c.size_limit;
    // 1000 records of edition 5 are 256,000 bytes.
    RunResult run = RunCandles(MKUSERS_PATH, board.Root(),
                               {"--edition", "5", "-o", c.output, "--force", "--generate", "1000"},
                               kAnyDate,
                               options);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_NE(run.error_output.find(c.message_part), std::string::npos) << c.what << ": "
                                                                          << run.error_output;
    EXPECT_EQ(board.List(), c.left) << c.what;
    EXPECT_EQ(board.Read("users.dat"), "old user file") << c.what;
    if (c.output == "folder") {
      EXPECT_EQ(board.List("folder"), std::vector<std::string>{}) << c.what;
    }
  }
}

// The bytes of a large file, read in one piece.
std::string LargeFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Two runs into one user file at the same time each write a temporary file
// of their own; the file is then one run's complete output.
TEST(MkUsersTest, RunsAtTheSameTimeLeaveOneCompleteFile) {
  constexpr char kCount[] = "40000";  // 10 MB each: long enough for the runs to overlap
  TempBoard board;
  for (const auto& [name, seed] : {std::pair{"a.dat", "1"}, {"b.dat", "2"}}) {
    RunResult run = RunMkUsers(board, {"--edition", "5", "-o", name, "--generate", kCount, "--seed", seed});
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
  }
  const std::string a = LargeFileBytes(board.Path("a.dat")), b = LargeFileBytes(board.Path("b.dat"));
  ASSERT_EQ(a.size(), 40000u * 256);
  ASSERT_NE(a, b);
  for (int round = 0; round < 3; ++round) {
    RunResult first, second;
    std::thread other([&] {
      first = RunMkUsers(board, {"--force", "--edition", "5", "-o", "users.dat", "--generate",
                                 kCount, "--seed", "1"});
    });
    second = RunMkUsers(board, {"--force", "--edition", "5", "-o", "users.dat", "--generate",
                                kCount, "--seed", "2"});
    other.join();
    EXPECT_EQ(first.exit_code, 0) << "round " << round << ": " << first.error_output;
    EXPECT_EQ(second.exit_code, 0) << "round " << round << ": " << second.error_output;
    std::string bytes = LargeFileBytes(board.Path("users.dat"));
    EXPECT_TRUE(bytes == a || bytes == b) << "round " << round << ": " << bytes.size()
                                          << " bytes, neither run's output";
    EXPECT_EQ(board.List(), (std::vector<std::string>{"a.dat", "b.dat", "users.dat"})) << round;
    board.Remove("users.dat");
  }
}

// An existing user file (the board's, say) is replaced only with --force:
// without it the run says so, exit code 1, before it reads the list, and
// leaves the file and its folder as they were.
TEST(MkUsersTest, AnExistingOutputIsReplacedOnlyWithForce) {
  TempBoard board;
  board.Write("users.txt", "A|a|01/01/01|1\n");
  const std::string one_user = UserRecordBytes(kLayout5xx, {"A", "a", "01/01/01", 1});
  const struct {
    std::vector<std::string> args;
    int exit_code;
    bool replaced;
  } cases[] = {
      {{"--edition", "5", "-o", "users.dat", "users.txt"}, 1, false},
      {{"--edition", "5", "-o", "users.dat", "absent.txt"}, 1, false},
      {{"--edition", "5", "-o", "users.dat", "--generate", "1"}, 1, false},
      {{"--edition", "5", "--force", "-o", "users.dat", "users.txt"}, 0, true},
      {{"-f", "--edition", "5", "-o", "users.dat", "users.txt"}, 0, true},
  };
  for (const auto& c : cases) {
    std::string what = ::testing::PrintToString(c.args);
    board.Write("users.dat", "six users' worth of a board\n");
    RunResult run = RunMkUsers(board, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_EQ(run.error_output,
              c.replaced ? "" : "candles-mkusers: users.dat exists; give --force to replace it\n")
        << what;
    EXPECT_EQ(board.Read("users.dat"), c.replaced ? one_user : "six users' worth of a board\n")
        << what;
    EXPECT_EQ(board.List(), (std::vector<std::string>{"users.dat", "users.txt"})) << what;
  }
}

// Two runs without --force into a file that is not there yet: one writes it,
// the other refuses, whichever comes second, and leaves no temporary file.
TEST(MkUsersTest, OfTwoRunsAtTheSameTimeWithoutForceOneWrites) {
  constexpr char kCount[] = "20000";
  TempBoard board;
  for (int round = 0; round < 3; ++round) {
    RunResult first, second;
    std::thread other([&] {
      first = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "--generate", kCount});
    });
    second = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "--generate", kCount});
    other.join();
    EXPECT_EQ((first.exit_code == 0) + (second.exit_code == 0), 1)
        << "round " << round << ": " << first.error_output << second.error_output;
    EXPECT_EQ(first.error_output + second.error_output,
              "candles-mkusers: users.dat exists; give --force to replace it\n")
        << round;
    EXPECT_EQ(LargeFileBytes(board.Path("users.dat")).size(), 20000u * 256) << round;
    EXPECT_EQ(board.List(), (std::vector<std::string>{"users.dat"})) << round;
    board.Remove("users.dat");
  }
}

// The generated users: the record count asked for, the same bytes for the
// same seed, others for another seed, and records that a board would hold:
// a name, an alias, a real MM/DD/YY date, birthdays on every day of the year.
TEST_P(MkUsersEditionTest, GeneratedUsersAreRepeatableAndCoverTheYear) {
  const EditionPlaces& e = GetParam();
  constexpr int kCount = 4000;
  for (const auto& [name, seed] : {std::pair{"a.dat", "7"}, {"b.dat", "7"}, {"c.dat", "8"}}) {
    RunResult run = RunMkUsers(board_, {"--edition", e.edition, "-o", name, "--generate",
                                        std::to_string(kCount), "--seed", seed});
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
  }
  const UserRecordLayout& l = *e.layout;
  std::string bytes = board_.Read("a.dat");
  ASSERT_EQ(bytes.size(), kCount * l.record_size_bytes);
  EXPECT_EQ(board_.Read("b.dat"), bytes);
  EXPECT_NE(board_.Read("c.dat"), bytes);

  static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::set<std::string> days;
  for (int i = 0; i < kCount; ++i) {
    std::string record = bytes.substr(i * l.record_size_bytes, l.record_size_bytes);
    std::string date = record.substr(l.birth_date.offset, l.birth_date.width);
    ASSERT_EQ(date[8], '\0') << "record " << i + 1;
    int month = std::stoi(date.substr(0, 2));
    int day = std::stoi(date.substr(3, 2));
    ASSERT_TRUE(date[2] == '/' && date[5] == '/' && month >= 1 && month <= 12 && day >= 1 &&
                day <= kDaysInMonth[month - 1])
        << "record " << i + 1 << ": " << date;
    days.insert(date.substr(0, 5));
    EXPECT_NE(record[l.real_name.offset], '\0') << "record " << i + 1;
    std::string alias = record.substr(l.alias.offset, l.alias.width);
    alias.resize(alias.find('\0'));
    std::string number = std::to_string(i + 1);
    EXPECT_TRUE(alias.size() > number.size() && alias.ends_with(number))
        << "record " << i + 1 << ": alias " << alias;
  }
  EXPECT_EQ(days.size(), 366u);
}

// --months keeps every generated birthday in the months given, and reaches
// all of their days: the benchmark uses it to keep this month's names within
// the programs' name store while the file is large.
TEST(MkUsersTest, GeneratedBirthdaysStayInTheMonthsGiven) {
  TempBoard board;
  RunResult run = RunMkUsers(board, {"--edition", "5", "-o", "users.dat", "--generate", "2000",
                                     "--months", "2,12"});
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  std::string bytes = board.Read("users.dat");
  const UserRecordLayout& l = kLayout5xx;
  ASSERT_EQ(bytes.size(), 2000u * l.record_size_bytes);
  std::set<std::string> days;
  for (std::size_t at = 0; at < bytes.size(); at += l.record_size_bytes) {
    days.insert(bytes.substr(at + l.birth_date.offset, 5));
  }
  std::set<std::string> expected;
  for (int day = 1; day <= 29; ++day) expected.insert((day < 10 ? "02/0" : "02/") + std::to_string(day));
  for (int day = 1; day <= 31; ++day) expected.insert((day < 10 ? "12/0" : "12/") + std::to_string(day));
  EXPECT_EQ(days, expected);
}

}  // namespace
