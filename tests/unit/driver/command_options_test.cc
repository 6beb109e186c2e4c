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

CommandOption Read(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"candles10"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ReadCommandOption(static_cast<int>(argv.size()) - 1, argv.data());
}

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
