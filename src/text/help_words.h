// The words that ask any of the programs for its usage: --help and -h, and
// on Windows also /? and -?, which is how a Windows program is asked and
// which can name no file there (a file name holds no '?'). Elsewhere /? and
// -? are ordinary parameters: /? is a path on Linux.
#pragma once

#include <string_view>

#ifdef _WIN32
inline constexpr bool kHelpBySlashQuestion = true;
#else
inline constexpr bool kHelpBySlashQuestion = false;
#endif

// True when `word`, a whole parameter, asks for the usage.
//   "--help", "-h" -> true; "/?", "-?" -> true on Windows only; "--HELP" -> false
constexpr bool AsksForHelp(std::string_view word) {
  if (word == "--help" || word == "-h") return true;
  return kHelpBySlashQuestion && (word == "/?" || word == "-?");
}

// The end of the usage's line for -h and --help, a string literal: where /?
// also asks, it says so.
#ifdef _WIN32
#define CANDLES_HELP_LINE_END "show this text (/? too)\n"
#else
#define CANDLES_HELP_LINE_END "show this text\n"
#endif
