// Starts that wine could not make: the runner (scripts/wine-run.sh) makes the
// start again, at most three times in all, and notes it; the pipe helper
// passes such a start of its program on as its own, with the input unread.
// A failure of the program itself runs once. The failed starts are wine's own, made on purpose by a library
// preloaded into wine (support/wine_start_failure.cc). Runs on the Windows
// programs only (scripts/windows-test.sh).
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

#ifndef CANDLES_WINE_START_FAILURE_PATH
#error "CANDLES_WINE_START_FAILURE_PATH must name the library that fails wine's starts"
#endif

namespace {

constexpr char kWineReport[] =
    "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

struct StartCase {
  const char* name;
  const char* failed_starts;  // CANDLES_TEST_FAILED_WINE_STARTS
  bool key_on_a_pipe;         // standard input a pipe holding "q": through the pipe helper
  bool config;                // candles.cfg is there
  int exit_code;
  int starts;                                // processes wine started
  std::vector<std::string> notes;  // the runner's notes, one a line, after "(attempt "
};

// gtest prints a case by its name.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class WineStartTest : public BoardTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    if (!TestingWindowsPrograms()) GTEST_SKIP() << "the runner's tests are for the Windows programs";
  }

  TempBoard scratch_;  // the count of starts and the runner's notes
};

TEST_P(WineStartTest, OnlyAStartThatWineCouldNotMakeIsMadeAgain) {
  const StartCase& c = GetParam();
  if (c.config) WriteConfig();
  WriteUsers(LakesideUsers());
  RunOptions options;
  if (c.key_on_a_pipe) {
    options.stdin_source = StdinSource::kPipe;
    options.stdin_bytes = "q";
  }
  options.extra_environment = {"LD_PRELOAD=" CANDLES_WINE_START_FAILURE_PATH,
                               "CANDLES_TEST_WINE_STARTS=" + scratch_.Path("starts"),
                               std::string("CANDLES_TEST_FAILED_WINE_STARTS=") + c.failed_starts,
                               "CANDLES_WINE_NOTES=" + scratch_.Path("notes")};

  RunResult run = RunCandles(Program().path, board_.Root(), {}, kFriday3May1996, options);

  EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(run);
  std::string console;
  if (c.exit_code == 0) {
    console = SuccessConsole(Program(), "", 9);
  } else if (c.key_on_a_pipe) {
    console = ConsoleUpToMemoryLine(Program()) + ScanStart() + ProgressLine(0, 9) +
              "\r\n\r\nProgram aborted.\r\n";
  } else if (!c.config) {
    console = ExpectedBanner(Program()) +
              CrLfLines({"", "Error:  configuration file candles.cfg does not exist!"});
  }
  EXPECT_EQ(run.output, console);
  // Wine's report reaches standard error only when the runner gave up; the
  // program's own failure has its reason there.
  std::string errors;
  if (console.empty()) {
    errors = std::string(kWineReport) + "\n";
  } else if (!c.config) {
    errors = ReasonLine(Program(), board_.Root(), "candles.cfg",
                        HostWords(Program(), HostSays::kNotFound));
  }
  EXPECT_EQ(run.error_output, errors);
  EXPECT_EQ(scratch_.Read("starts"), std::to_string(c.starts) + "\n");
  // The runner names the first program it starts.
  const char* helper = std::getenv("CANDLES_WIN32_PIPE_HELPER");
  std::string first = c.key_on_a_pipe && helper != nullptr ? helper : Program().path;
  std::vector<std::string> expected;
  for (const std::string& note : c.notes) {
    expected.push_back("wine-run.sh: wine could not start " + first + " (attempt " + note);
  }
  EXPECT_EQ(scratch_.Exists("notes") ? Lines(scratch_.Read("notes")) : std::vector<std::string>(),
            expected);
}

std::string Note(int attempt, const char* then) {
  return std::to_string(attempt) + " of 3): " + kWineReport + "; " + then;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineStartTest,
    ::testing::Values(
        StartCase{"Never", "", false, true, 0, 1, {}},
        StartCase{"Once", "1", false, true, 0, 2, {Note(1, "trying again")}},
        StartCase{"Twice", "1,2", false, true, 0, 3,
                  {Note(1, "trying again"), Note(2, "trying again")}},
        StartCase{"ThreeTimes", "1,2,3", false, true, 1, 3,
                  {Note(1, "trying again"), Note(2, "trying again"), Note(3, "giving up")}},
        // The pipe helper is the first process, the program the second; the
        // runner makes both again, and the key reaches the program.
        StartCase{"ThePipeHelpersProgram", "2", true, true, 1, 4, {Note(1, "trying again")}},
        // The program's own failure: exit code 1 too, but it ran.
        StartCase{"AFailureOfTheProgram", "", false, false, 1, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
