// Runs the built candles-view as a user would: on the Lakeside board's
// bulletins (made by candles5, under data/) against the reviewed outputs
// under golden/, from a file and from standard input, and on bad input.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A temporary directory for one test's files, removed at the end.
class ViewProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "candles-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs candles-view with `args`, standard input from `stdin_path`
  // (/dev/null when empty), and captures its output.
  RunResult Run(const std::vector<std::string>& args, const std::string& stdin_path = "") {
    std::vector<std::string> argv = {CANDLES_VIEW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.stdin_source = stdin_path.empty() ? StdinSource::kDevNull : StdinSource::kPath;
    options.stdin_path = stdin_path;
    ChildResult child = RunChild(argv, options);
    EXPECT_EQ(child.start_error, "");
    EXPECT_FALSE(child.timed_out);
    return {child.exit_code, child.output, child.error_output};
  }

  fs::path dir_;
};

const fs::path kData = fs::path(CANDLES_VIEW_TEST_DIR) / "data";
const fs::path kGolden = fs::path(CANDLES_VIEW_TEST_DIR) / "golden";

struct GoldenCase {
  const char* bulletin;  // under data/
  bool html;
  const char* golden;  // under golden/
};

const GoldenCase kGoldenCases[] = {
    {"worked_example_colour.txt", false, "worked_example_colour.ansi"},
    {"worked_example_plain.txt", false, "worked_example_plain.ansi"},
    {"worked_example_colour.txt", true, "worked_example_colour.html"},
    {"worked_example_plain.txt", true, "worked_example_plain.html"},
};

TEST_F(ViewProgramTest, WorkedExampleMatchesTheReviewedOutput) {
  for (const GoldenCase& c : kGoldenCases) {
    std::string bulletin = (kData / c.bulletin).string();
    std::string expected = ReadFile(kGolden / c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    std::vector<std::string> options;
    if (c.html) options.push_back("--html");

    std::vector<std::string> from_file = options;
    from_file.push_back(bulletin);
    RunResult run = Run(from_file);
    EXPECT_EQ(run.exit_code, 0) << c.golden;
    EXPECT_EQ(run.err, "") << c.golden;
    EXPECT_EQ(run.out, expected) << c.golden;

    // Standard input, without FILE and with "-", gives the same bytes.
    EXPECT_EQ(Run(options, bulletin).out, expected) << c.golden << " from standard input";
    std::vector<std::string> dash = options;
    dash.push_back("-");
    EXPECT_EQ(Run(dash, bulletin).out, expected) << c.golden << " from \"-\"";
  }
}

TEST_F(ViewProgramTest, BulletinInputsAreTheWorkedExample) {
  // The inputs are candles5's bulletins for the Lakeside board; the plain
  // one is the coloured one without its codes and its first line.
  std::string colour = ReadFile(kData / "worked_example_colour.txt");
  std::string plain = ReadFile(kData / "worked_example_plain.txt");
  ASSERT_EQ(colour.rfind("@CLS@@MOREON@\r\n", 0), 0u);
  std::string stripped = colour.substr(15);
  for (const char* code : {"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D"}) {
    for (std::size_t at; (at = stripped.find(code)) != std::string::npos;) stripped.erase(at, 4);
  }
  EXPECT_EQ(stripped, plain);
  EXPECT_NE(plain.find("            JANE DOE.................................Happy birthday!\r\n"),
            std::string::npos);
}

TEST_F(ViewProgramTest, AnyBytesRender) {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>((i * 37 + round * 101) & 0xFF);
    bytes += "@X@X1@XZZ@CLS@@X";
  }
  WriteFile(dir_ / "odd.txt", bytes);
  WriteFile(dir_ / "empty.txt", "");
  for (const char* option : {"", "--html"}) {
    for (const char* file : {"odd.txt", "empty.txt"}) {
      std::vector<std::string> args;
      if (*option) args.push_back(option);
      args.push_back((dir_ / file).string());
      RunResult run = Run(args);
      EXPECT_EQ(run.exit_code, 0) << option << " " << file;
      EXPECT_EQ(run.err, "") << option << " " << file;
    }
  }
  EXPECT_EQ(Run({(dir_ / "empty.txt").string()}).out, "") << "empty bulletin, empty screen";
}

struct ErrorCase {
  std::string what;
  std::vector<std::string> args;
  std::string message;  // the first line of standard error
};

TEST_F(ViewProgramTest, BadInputIsReportedWithExitCode1) {
  std::string missing = (dir_ / "missing.txt").string();
  std::string directory = dir_.string();
  WriteFile(dir_ / "a.txt", "A\r\n");
  std::string file = (dir_ / "a.txt").string();
  const ErrorCase cases[] = {
      {"missing file", {missing},
       "candles-view: cannot open " + missing + ": No such file or directory"},
      {"missing file, HTML", {"--html", missing},
       "candles-view: cannot open " + missing + ": No such file or directory"},
      {"directory", {directory}, "candles-view: cannot read " + directory + ": Is a directory"},
      {"unknown option", {"--colour", file}, "candles-view: unknown option --colour"},
      {"two files", {file, file}, "candles-view: only one FILE may be given"},
  };
  for (const ErrorCase& c : cases) {
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.what;
  }
}

TEST_F(ViewProgramTest, HelpShowsUsage) {
  RunResult run = Run({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.rfind("Usage: candles-view [--html] [FILE]\n", 0), 0u);
}

}  // namespace
