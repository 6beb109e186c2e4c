#include "driver/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/help_words.h"

namespace {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

CommandLine ReadLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"candles10"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ReadCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

CommandOption Read(const std::vector<std::string>& args) { return ReadLine(args).option; }

// Only a whole first parameter is an option; /? and -? ask for the usage on
// Windows, where a program is asked so and neither can name a file, and are
// a configuration path elsewhere (on Linux /? is a file's path).
TEST(CommandOptionTest, TheFirstParameterNamesTheOption) {
  const CommandOption help_on_windows = kOnWindows ? CommandOption::kHelp : CommandOption::kRun;
  const CommandOption misplaced_on_windows =
      kOnWindows ? CommandOption::kMisplacedOption : CommandOption::kRun;
  const struct {
    std::vector<std::string> args;
    CommandOption option;
  } cases[] = {
      {{}, CommandOption::kRun},
      {{"candles.cfg"}, CommandOption::kRun},
      {{"--help"}, CommandOption::kHelp},
      {{"-h"}, CommandOption::kHelp},
      {{"--version"}, CommandOption::kVersion},
      {{"-V"}, CommandOption::kVersion},
      {{"--check"}, CommandOption::kCheck},
      {{"--check", "candles.cfg"}, CommandOption::kCheck},
      {{"/?"}, help_on_windows},
      {{"-?"}, help_on_windows},
      {{"/?", "ignored"}, help_on_windows},
      {{"/?x"}, CommandOption::kRun},
      {{"/h"}, CommandOption::kRun},
      {{"?"}, CommandOption::kRun},
      {{"--HELP"}, CommandOption::kRun},
      {{"--help me"}, CommandOption::kRun},
      // An option word further on would otherwise start a real run.
      {{"candles.cfg", "--check"}, CommandOption::kMisplacedOption},
      {{"candles.cfg --help"}, CommandOption::kMisplacedOption},
      {{"candles.cfg", "/?"}, misplaced_on_windows},
      {{"candles.cfg", "-?"}, misplaced_on_windows},
      {{"--check", "candles.cfg", "/?"},
       kOnWindows ? CommandOption::kMisplacedOption : CommandOption::kCheck},
      {{"candles.cfg", "extra"}, CommandOption::kRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.args), c.option) << ::testing::PrintToString(c.args);
  }
}

// The path a run reads, and the one --check reads, are the first parameter
// of their own, or the default; the check also gets its argument whole.
TEST(CommandLineTest, TheConfigurationPathIsTheFirstParameterOrTheDefault) {
  const struct {
    std::vector<std::string> args;
    const char* config_path;
    const char* check_argument;
  } cases[] = {
      {{}, "candles.cfg", ""},
      {{"C:\\BBS\\BDAY.CFG", "EXTRA"}, "C:\\BBS\\BDAY.CFG", ""},
      {{""}, "candles.cfg", ""},
      {{"", "x"}, "x", ""},  // an empty first argument counts as none
      {{"  my.cfg  "}, "my.cfg", ""},
      {{"BDAY"}, "BDAY", ""},  // nothing added
      {{"my board.cfg"}, "my", ""},
      {{"--help me"}, "--help", ""},
      {{"--check"}, "candles.cfg", ""},
      {{"--check", "C:\\BBS\\BDAY.CFG", "EXTRA"}, "C:\\BBS\\BDAY.CFG", "C:\\BBS\\BDAY.CFG"},
      {{"--check", "my board.cfg"}, "my", "my board.cfg"},
      {{"--check", "  my.cfg "}, "my.cfg", "  my.cfg "},
      {{"--check", "", "x"}, "x", ""},
  };
  for (const auto& c : cases) {
    CommandLine line = ReadLine(c.args);
    EXPECT_EQ(line.config_path.view(), c.config_path) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.check_argument, c.check_argument) << ::testing::PrintToString(c.args);
  }
  // A path longer than a DOS string is cut, as the run reads it.
  EXPECT_EQ(ReadLine({std::string(300, 'p')}).config_path.size(), 255u);
}

// The option word a misplaced option names is the first one after the
// first parameter, split from its argument as the run would split it.
TEST(CommandLineTest, AMisplacedOptionIsNamed) {
  const struct {
    std::vector<std::string> args;
    const char* misplaced;
  } cases[] = {
      {{"candles.cfg", "--check"}, "--check"},
      {{"candles.cfg -V --help"}, "-V"},
      {{"--check", "--version"}, "--version"},
      {{"--help", "-h"}, "-h"},
      {{"candles.cfg", "extra"}, ""},
  };
  for (const auto& c : cases) {
    CommandLine line = ReadLine(c.args);
    EXPECT_EQ(line.misplaced_option, c.misplaced) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.option == CommandOption::kMisplacedOption, *c.misplaced != '\0')
        << ::testing::PrintToString(c.args);
  }
}

// The same words ask candles-view and candles-mkusers, wherever they stand.
TEST(CommandOptionTest, HelpWordsAreWholeWords) {
  const struct {
    const char* word;
    bool asks;
  } cases[] = {
      {"--help", true}, {"-h", true},  {"/?", kOnWindows}, {"-?", kOnWindows},
      {"--HELP", false}, {"-H", false}, {"/??", false},     {"/", false},
      {"?", false},      {"", false},   {"-h ", false},     {" /?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AsksForHelp(c.word), c.asks) << '"' << c.word << '"';
}

}  // namespace
