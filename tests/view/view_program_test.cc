// Runs the built candles-view as a user would: on the worked-example
// bulletins (made by candles5, under data/) against the reviewed outputs
// under golden/, from a file and from standard input, on bad input, and on
// bulletins far larger than its memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/program_version.h"
#include "view/ans_writer.h"
#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"

extern char** environ;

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
  long peak_rss_kib = -1;  // the run's peak resident memory, when measured
};

// GNU time measures a run's peak memory from a process of its own: a child
// started straight from the test would count the test's own peak as well
// (exec keeps the highest mark of the memory it replaces).
constexpr char kGnuTime[] = "/usr/bin/time";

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
  // (/dev/null when empty), and captures its output; with `measure`, under
  // GNU time, which gives its peak memory.
  RunResult Run(const std::vector<std::string>& args, const std::string& stdin_path = "",
                bool measure = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0,
                                     stdin_path.empty() ? "/dev/null" : stdin_path.c_str(),
                                     O_RDONLY, 0);
    pid_t pid = Spawn(args, actions, measure);
    posix_spawn_file_actions_destroy(&actions);
    return Wait(pid, measure);
  }

  // Runs candles-view with `args`, standard input from /dev/null and
  // standard output on /dev/full, where every write fails.
  RunResult RunOnAFullDevice(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = Spawn(args, actions, false, "/dev/full");
    posix_spawn_file_actions_destroy(&actions);
    return Wait(pid, false);
  }

  // Runs candles-view with `args` in the working directory `dir`, standard
  // input from /dev/null.
  RunResult RunIn(const fs::path& dir, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = Spawn(args, actions, false);
    posix_spawn_file_actions_destroy(&actions);
    return Wait(pid, false);
  }

  // Runs candles-view with `args` under GNU time, standard input from a
  // pipe that carries `bulletin` in small pieces of varying sizes (1 to 61
  // bytes), so that its reads end anywhere: inside display codes, line ends
  // and rows.
  RunResult RunFedInPieces(const std::vector<std::string>& args, const std::string& bulletin) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    pid_t pid = Spawn(args, actions, true);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[0]);
    // A program that ends early shows as EPIPE here, not as a signal.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    std::size_t at = 0;
    for (std::size_t piece = 0; pid > 0 && at < bulletin.size(); ++piece) {
      std::size_t size = std::min<std::size_t>(1 + piece * 7 % 61, bulletin.size() - at);
      ssize_t written = write(pipe_ends[1], bulletin.data() + at, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) break;
      at += static_cast<std::size_t>(written);
    }
    close(pipe_ends[1]);
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(at, bulletin.size()) << "the program stopped reading";
    return Wait(pid, true);
  }

  fs::path StdoutPath() const { return dir_ / "stdout"; }
  fs::path StderrPath() const { return dir_ / "stderr"; }
  fs::path PeakMemoryPath() const { return dir_ / "peak_kib"; }

  // Starts candles-view with `args` (under GNU time with `measure`);
  // `actions` sets up its standard input, standard output and error go to
  // files. Returns the pid, or -1.
  pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions,
              bool measure, const char* stdout_path = nullptr) {
    posix_spawn_file_actions_addopen(&actions, 1,
                                     stdout_path != nullptr ? stdout_path : StdoutPath().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, StderrPath().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv_text;
    if (measure) argv_text = {kGnuTime, "-f", "%M", "-o", PeakMemoryPath().string()};
    argv_text.push_back(CANDLES_VIEW_PATH);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
    return spawned == 0 ? pid : -1;
  }

  // Waits for the run started as `pid` and collects its outputs and, with
  // `measure`, its peak memory.
  RunResult Wait(pid_t pid, bool measure) {
    RunResult result;
    if (pid <= 0) return result;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(StdoutPath());
    result.err = ReadFile(StderrPath());
    if (measure) {
      // The last line; a failed run has "Command exited with ..." before it.
      std::string report = ReadFile(PeakMemoryPath());
      std::size_t last = report.find_last_of('\n', report.size() >= 2 ? report.size() - 2 : 0);
      result.peak_rss_kib = std::atol(report.c_str() + (last == std::string::npos ? 0 : last + 1));
    }
    return result;
  }

  fs::path dir_;
};

const fs::path kData = fs::path(CANDLES_VIEW_TEST_DIR) / "data";
const fs::path kGolden = fs::path(CANDLES_VIEW_TEST_DIR) / "golden";

struct GoldenCase {
  const char* bulletin;  // under data/
  const char* option;    // "" for none
  const char* golden;    // under golden/
};

const GoldenCase kGoldenCases[] = {
    {"worked_example_colour.txt", "", "worked_example_colour.ansi"},
    {"worked_example_plain.txt", "", "worked_example_plain.ansi"},
    {"worked_example_colour.txt", "--html", "worked_example_colour.html"},
    {"worked_example_plain.txt", "--html", "worked_example_plain.html"},
    {"worked_example_colour.txt", "--ans", "worked_example_colour.ans"},
    {"worked_example_plain.txt", "--ans", "worked_example_plain.ans"},
};

TEST_F(ViewProgramTest, WorkedExampleMatchesTheReviewedOutput) {
  for (const GoldenCase& c : kGoldenCases) {
    std::string bulletin = (kData / c.bulletin).string();
    std::string expected = ReadFile(kGolden / c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    std::vector<std::string> options;
    if (*c.option) options.push_back(c.option);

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
  // The inputs are candles5's bulletins for the worked example; the plain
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
  for (const char* option : {"", "--html", "--ans"}) {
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
      {"directory, HTML", {"--html", directory},
       "candles-view: cannot read " + directory + ": Is a directory"},
      {"two files", {file, file}, "candles-view: only one FILE may be given"},
  };
  for (const ErrorCase& c : cases) {
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.what;
  }
}

// Output that cannot be written ends the run with exit code 1 and says so,
// whether the write fails as the output goes out or only when the last of
// it is flushed.
TEST_F(ViewProgramTest, OutputThatCannotBeWrittenIsReportedWithExitCode1) {
  std::string rows;
  for (int i = 0; i < 2000; ++i) rows += "Row " + std::to_string(i) + "\r\n";
  WriteFile(dir_ / "small.txt", "A\r\n");
  WriteFile(dir_ / "large.txt", rows);
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"a small bulletin", {(dir_ / "small.txt").string()}},
      {"a small bulletin, HTML", {"--html", (dir_ / "small.txt").string()}},
      {"a large bulletin", {(dir_ / "large.txt").string()}},
  };
  for (const auto& c : cases) {
    RunResult run = RunOnAFullDevice(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.err, "candles-view: cannot write the output: No space left on device\n")
        << c.what;
  }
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
TEST_F(ViewProgramTest, OptionsShowHelpAndVersionAndRejectUnknownOnes) {
  const std::string version = std::string("candles-view ") + kVersionText + "\nCANDLES v" +
                              kVersionText + " " + kCreditText + "\n";
  WriteFile(dir_ / "a.txt", "A\r\n");
  const std::string file = (dir_ / "a.txt").string();
  const std::string help = Run({"--help"}).out;
  ASSERT_EQ(help.rfind("Usage: candles-view [--html | --ans] [--ice] [FILE]\n", 0), 0u) << help;
  // Both spellings of each option; no line wider than the screen.
  for (const char* spelling : {"-h, --help", "-V, --version", "--html", "--ans", "--ice", "--config"}) {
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
      {{"--html", file, "--help"}, 0, Stream::kOut, help},
      {{"--help", "--no-such-option"}, 0, Stream::kOut, help},
      {{"--version"}, 0, Stream::kOut, version},
      {{"-V"}, 0, Stream::kOut, version},
      {{"--html", "-V", file}, 0, Stream::kOut, version},
      {{"-V", "--help"}, 0, Stream::kOut, version},
      {{"-x"}, 2, Stream::kErr, "candles-view: unknown option -x" + after_usage},
      {{"--colour", file}, 2, Stream::kErr, "candles-view: unknown option --colour" + after_usage},
      {{file, "--HTML"}, 2, Stream::kErr, "candles-view: unknown option --HTML" + after_usage},
      {{"-hV"}, 2, Stream::kErr, "candles-view: unknown option -hV" + after_usage},
      {{"--version=2"}, 2, Stream::kErr, "candles-view: unknown option --version=2" + after_usage},
      {{"-x", "--help"}, 2, Stream::kErr, "candles-view: unknown option -x" + after_usage},
      {{"--html", "--ans", file}, 2, Stream::kErr,
       "candles-view: give --html or --ans, not both" + after_usage},
      {{"--ans", "--ice", "--html"}, 2, Stream::kErr,
       "candles-view: give --html or --ans, not both" + after_usage},
      // The Windows build's help words are no option here.
      {{"-?"}, 2, Stream::kErr, "candles-view: unknown option -?" + after_usage},
      // A lone "-" is standard input, here /dev/null: an empty screen.
      {{"-"}, 0, Stream::kNeither, ""},
  };
  for (const OptionCase& c : cases) {
    std::string what = ::testing::PrintToString(c.args);
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_EQ(run.out, c.written == Stream::kOut ? c.text : "") << what;
    EXPECT_EQ(run.err, c.written == Stream::kErr ? c.text : "") << what;
  }
}

// Around the 64 KiB blocks the bulletin is read in, every byte shows, from
// a file and from standard input: the last byte of a file one byte past a
// block included.
TEST_F(ViewProgramTest, EveryByteShowsWhateverTheSizeAgainstTheReadBlocks) {
  for (std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                           std::size_t{131071}, std::size_t{131073}}) {
    std::string bulletin;
    for (std::size_t i = 0; i + 1 < size; ++i) bulletin += (i % 81 == 80) ? '\n' : 'a';
    bulletin += 'Z';
    WriteFile(dir_ / "sized.txt", bulletin);
    std::string expected = WriteTerminal(ShowBulletin(bulletin));
    ASSERT_TRUE(expected.ends_with("Z\x1b[0m\n")) << size;
    RunResult from_file = Run({(dir_ / "sized.txt").string()});
    EXPECT_EQ(from_file.exit_code, 0) << size;
    EXPECT_TRUE(from_file.out == expected) << size << " bytes from a file: output of "
                                           << from_file.out.size() << " bytes, expected "
                                           << expected.size();
    RunResult from_input = Run({}, (dir_ / "sized.txt").string());
    EXPECT_TRUE(from_input.out == expected) << size << " bytes from standard input";
  }
}

// The path a run prints is a DOS path: the preview finds it as the run
// does, backslashes and any letter case; --config shows the bulletin the
// configuration writes. A path of this system still works as it is.
TEST_F(ViewProgramTest, FindsTheBulletinByItsDosPathOrItsConfiguration) {
  const std::string bulletin = "@X0AHello, board\r\n";
  fs::create_directories(dir_ / "C:" / "BBS" / "TXT");
  WriteFile(dir_ / "C:" / "BBS" / "TXT" / "BDAY.ANS", bulletin);
  const std::string other_lines = "\r\n.\r\nY\r\nB\r\nT\r\n10\r\nN\r\nY\r\nR\r\n";
  WriteFile(dir_ / "candles.cfg", "C:\\bbs\\txt\\bday.ans" + other_lines);
  WriteFile(dir_ / "stdout.cfg", other_lines);
  const std::string expected = WriteTerminal(ShowBulletin(bulletin));
  const std::string html = WriteHtml(ShowBulletin(bulletin));
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"C:\\BBS\\TXT\\BDAY.ANS"}, 0, expected, ""},
      {{"c:\\bbs\\txt\\bday.ans"}, 0, expected, ""},
      {{"C:/BBS/TXT/BDAY.ANS"}, 0, expected, ""},
      {{(dir_ / "C:" / "BBS" / "TXT" / "BDAY.ANS").string()}, 0, expected, ""},
      {{"--config", "candles.cfg"}, 0, expected, ""},
      {{"--config", "CANDLES.CFG", "--html"}, 0, html, ""},
      {{"C:\\BBS\\TXT\\NONE.ANS"}, 1, "",
       "candles-view: cannot open C:\\BBS\\TXT\\NONE.ANS: No such file or directory\n"},
      {{"--config", "none.cfg"}, 1, "",
       "candles-view: cannot read the configuration none.cfg: No such file or directory\n"},
      {{"--config", "stdout.cfg"}, 1, "",
       "candles-view: the configuration stdout.cfg writes the bulletin to standard output\n"},
  };
  for (const auto& c : cases) {
    std::string what = ::testing::PrintToString(c.args);
    RunResult run = RunIn(dir_, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, c.err) << what;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--config"}, {"--config", "candles.cfg", "BDAY.ANS"}}) {
    RunResult run = RunIn(dir_, args);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("Usage: candles-view"), std::string::npos) << run.err;
  }
}

// A background of 8 to F blinks on its base colour; --ice shows it bright.
TEST_F(ViewProgramTest, BlinkingByDefaultAndBrightBackgroundsWithIce) {
  WriteFile(dir_ / "blink.txt", "@X8F*");
  const std::string file = (dir_ / "blink.txt").string();
  EXPECT_EQ(Run({file}).out, "\x1b[0;97;40;5m*\x1b[0m\n");
  EXPECT_EQ(Run({"--ice", file}).out, "\x1b[0;97;100m*\x1b[0m\n");
  EXPECT_NE(Run({"--html", file}).out.find("<span class=\"fF b0 k\">*</span>"), std::string::npos);
  EXPECT_NE(Run({"--html", "--ice", file}).out.find("<span class=\"fF b8\">*</span>"),
            std::string::npos);
  // The ANSI file blinks either way; --ice only marks it for iCE readers in
  // the SAUCE record's flags (its byte 105).
  for (bool ice : {false, true}) {
    std::vector<std::string> args = {"--ans", file};
    if (ice) args.insert(args.begin(), "--ice");
    std::string out = Run(args).out;
    ASSERT_EQ(out.size(), 15u + 129u) << ice;
    EXPECT_EQ(out.substr(0, 15), "\x1b[0;1;5m*\r\n\x1b[0m") << ice;
    EXPECT_EQ(out.substr(15, 8), "\x1aSAUCE00") << ice;
    EXPECT_EQ(out[15 + 1 + 105], ice ? '\x01' : '\0') << ice;
  }
}

// A long bulletin of everything a board writes and more, the same on every
// run: colour codes in both cases, clear screens, page codes, broken codes,
// every kind of line end, rows that wrap, markup characters and all 256
// byte values.
std::string MixedBulletin(std::size_t size) {
  static const std::string kPieces[] = {
      "@X0A", "@x1f", "@X8E", "@CLS@", "@cls@", "@MOREON@", "@moreon@", "@X", "@X1", "@XG0",
      "@CLS", "@MORE", "@", "@@", "\r\n", "\r\n", "\r\n", "\r", "\n",
      "            JANE DOE.................................Happy birthday!",
      std::string(79, 'x'), std::string(80, '\xC4'), std::string(170, '\xB1'), "<&>\"'",
  };
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
  std::string bulletin;
  std::uint32_t state = 12345;
  while (bulletin.size() < size) {
    state = state * 1664525u + 1013904223u;
    std::uint32_t pick = (state >> 8) % (std::size(kPieces) + 1);
    bulletin += pick < std::size(kPieces) ? kPieces[pick] : all_bytes;
  }
  return bulletin;
}

// A bulletin of any size is shown with the memory of an empty one: only the
// cursor's row is kept, and the input is read in blocks. The output is the
// same whether the bulletin is a file or comes through a pipe in pieces cut
// anywhere.
TEST_F(ViewProgramTest, LargeBulletinsKeepMemoryFlat) {
  if (access(kGnuTime, X_OK) != 0) GTEST_SKIP() << kGnuTime << " (Debian package time) is missing";
  // The bound is on the memory beyond the program's own with an empty
  // bulletin. Keeping the whole screen took 27 bytes for each LF, keeping
  // the bulletin itself one byte for each byte: either shows here.
  constexpr long kMaxExtraKib = 4096;
  constexpr std::size_t kLineFeeds = 8'000'000;
  const fs::path empty = dir_ / "empty.txt";
  WriteFile(empty, "");
  const std::string line_feeds(kLineFeeds, '\n');
  WriteFile(dir_ / "line_feeds.txt", line_feeds);
  const std::string mixed = MixedBulletin(2'000'000);
  WriteFile(dir_ / "mixed.txt", mixed);

  for (const std::string option : {"", "--html", "--ans"}) {
    const bool html = option == "--html", ans = option == "--ans";
    std::vector<std::string> options;
    if (!option.empty()) options.push_back(option);
    std::vector<std::string> args = options;
    args.push_back(empty.string());
    RunResult baseline = Run(args, "", true);
    ASSERT_EQ(baseline.exit_code, 0) << baseline.err;
    ASSERT_GT(baseline.peak_rss_kib, 0);

    // The bulletin as the library shows it in one piece.
    auto shown = [&](const std::string& bulletin) {
      std::string expected;
      AnsFile file;
      ScreenSink sink{[&](const Row& row) {
                        if (html) {
                          AppendHtmlRow(expected, row);
                        } else if (ans) {
                          AppendAnsRow(expected, row, file);
                        } else {
                          AppendTerminalRow(expected, row);
                        }
                      },
                      [&] {
                        if (html) AppendHtmlScreenBreak(expected);
                      }};
      if (html) AppendHtmlStart(expected);
      ScreenPainter painter;
      PaintBulletin(painter, bulletin, sink);
      FinishBulletin(painter, sink);
      if (html) AppendHtmlEnd(expected);
      if (ans) AppendAnsEnd(expected, file);
      return expected;
    };
    // Each LF is an empty row.
    std::string expected_line_feeds = line_feeds;
    if (ans) {
      // An empty row is a bare CR LF; 8,000,000 rows are too many for the
      // SAUCE record's line count, which is then 0.
      expected_line_feeds = shown(line_feeds);
      ASSERT_EQ(expected_line_feeds.size(), 2 * kLineFeeds + 129);
      std::string line_ends;
      line_ends.reserve(2 * kLineFeeds);
      for (std::size_t i = 0; i < kLineFeeds; ++i) line_ends += "\r\n";
      ASSERT_TRUE(expected_line_feeds.compare(0, line_ends.size(), line_ends) == 0);
      const std::string record = expected_line_feeds.substr(2 * kLineFeeds + 1);
      EXPECT_EQ(record.substr(90, 4), std::string("\x00\x24\xF4\x00", 4)) << "16,000,000 bytes";
      EXPECT_EQ(record.substr(98, 2), std::string(2, '\0')) << "no line count";
    } else if (html) {
      expected_line_feeds = baseline.out;
      std::size_t close = expected_line_feeds.find("</pre>\n");
      ASSERT_NE(close, std::string::npos);
      expected_line_feeds.insert(close, line_feeds);
    }
    const std::string expected_mixed = shown(mixed);

    struct Case {
      const char* file;
      const std::string& bulletin;
      const std::string& expected;
    };
    for (const Case& c : {Case{"line_feeds.txt", line_feeds, expected_line_feeds},
                          Case{"mixed.txt", mixed, expected_mixed}}) {
      std::string what = std::string(c.file) + " " + option;
      args = options;
      args.push_back((dir_ / c.file).string());
      RunResult from_file = Run(args, "", true);
      EXPECT_EQ(from_file.exit_code, 0) << what << ": " << from_file.err;
      EXPECT_TRUE(from_file.out == c.expected) << what << ": output of " << from_file.out.size()
                                               << " bytes, expected " << c.expected.size();
      EXPECT_LT(from_file.peak_rss_kib - baseline.peak_rss_kib, kMaxExtraKib)
          << what << ": " << from_file.peak_rss_kib << " KiB, empty bulletin "
          << baseline.peak_rss_kib << " KiB";

      RunResult piped = RunFedInPieces(options, c.bulletin);
      EXPECT_EQ(piped.exit_code, 0) << what << " through a pipe: " << piped.err;
      EXPECT_TRUE(piped.out == from_file.out) << what << " through a pipe: output of "
                                              << piped.out.size() << " bytes, from the file "
                                              << from_file.out.size();
      EXPECT_LT(piped.peak_rss_kib - baseline.peak_rss_kib, kMaxExtraKib)
          << what << " through a pipe: " << piped.peak_rss_kib << " KiB, empty bulletin "
          << baseline.peak_rss_kib << " KiB";
    }
  }
}

}  // namespace
