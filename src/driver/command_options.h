// The options of candles5 and candles10. Only a first parameter that is
// exactly one of the option words counts as an option; any other first
// parameter is the configuration file's path. An option word further on is
// a mistake that the usage answers (a night run must not start by it);
// other further parameters are ignored.
#pragma once

#include "driver/edition.h"

enum class CommandOption {
  kRun,      // no option: the nightly run
  kHelp,     // --help, -h; on Windows also /?, -?
  kVersion,  // --version, -V
  kCheck,    // --check [CONFIG]
  kMisplacedOption,  // an option word after the first parameter
};

// The option named by argv[1], or kRun; kMisplacedOption when a parameter
// after the first is an option word.
//   {"candles5"} -> kRun; {"candles5", "-h"} -> kHelp;
//   {"candles5", "--help me"} -> kRun (a configuration path);
//   {"candles5", "candles.cfg", "--check"} -> kMisplacedOption
//   {"candles5", "/?"} -> kHelp on Windows, kRun (a configuration path) elsewhere
CommandOption ReadCommandOption(int argc, const char* const* argv);

// Carries out kHelp, kVersion, kCheck or kMisplacedOption (the usage on
// standard error, exit code 2) and returns the exit code.
int RunCommandOption(CommandOption option, const Edition& edition, int argc,
                     const char* const* argv);
