// The options of candles5 and candles10. Only a first parameter that is
// exactly one of the option words counts as an option; any other first
// parameter is the configuration file's path. An option word further on is
// a mistake that the usage answers (a night run must not start by it);
// other further parameters are ignored.
#pragma once

#include <string>

#include "driver/edition.h"
#include "text/short_string.h"

enum class CommandOption {
  kRun,      // no option: the nightly run
  kHelp,     // --help, -h; on Windows also /?, -?
  kVersion,  // --version, -V
  kCheck,    // --check [CONFIG]
  kMisplacedOption,  // an option word after the first parameter
};

// The command line, read once: the option and what it works on.
struct CommandLine {
  CommandOption option = CommandOption::kRun;
  // The configuration the run, or --check, reads: the first parameter (for
  // --check the one after it), or the default.
  Text config_path;
  // --check: the argument after it as it came ("" for none), so that the
  // check can tell a path that the run would cut at a blank.
  std::string check_argument;
  // kMisplacedOption: the first option word after the first parameter.
  std::string misplaced_option;
};

// The option named by argv[1], or kRun; kMisplacedOption when a parameter
// after the first is an option word.
//   {"candles5"} -> kRun; {"candles5", "-h"} -> kHelp;
//   {"candles5", "--help me"} -> kRun (a configuration path);
//   {"candles5", "candles.cfg", "--check"} -> kMisplacedOption
//   {"candles5", "/?"} -> kHelp on Windows, kRun (a configuration path) elsewhere
CommandLine ReadCommandLine(int argc, const char* const* argv);

// Carries out kHelp, kVersion, kCheck or kMisplacedOption (the usage on
// standard error, exit code 2) and returns the exit code.
int RunCommandOption(const CommandLine& command_line, const Edition& edition);
