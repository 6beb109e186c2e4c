// The options of candles5 and candles10. Only a first parameter that is
// exactly one of the option words counts as an option; any other first
// parameter is the configuration file's path, as it always was.
#pragma once

#include "userfile/edition.h"

enum class CommandOption {
  kRun,      // no option: the nightly run
  kHelp,     // --help, -h
  kVersion,  // --version, -V
  kCheck,    // --check [CONFIG]
};

// The option named by argv[1], or kRun.
//   {"candles5"} -> kRun; {"candles5", "-h"} -> kHelp;
//   {"candles5", "--help me"} -> kRun (a configuration path)
CommandOption ReadCommandOption(int argc, const char* const* argv);

// Carries out kHelp, kVersion or kCheck and returns the exit code.
int RunCommandOption(CommandOption option, const Edition& edition, int argc,
                     const char* const* argv);
