// The programs under test, their banner and the configuration files' text:
// the part of the shared harness that starts no process, so that the Windows
// build's unit tests have it too.
#include <cstdlib>
#include <string_view>

#include "support/board.h"

#ifndef CANDLES5_PATH
#error "CANDLES5_PATH must name the built candles5"
#endif
#ifndef CANDLES10_PATH
#error "CANDLES10_PATH must name the built candles10"
#endif
#ifndef CANDLES_BUILD_DATE
#error "CANDLES_BUILD_DATE must give the build date shown in the banner"
#endif

// ---------------------------------------------------------------------------
// Programs.

namespace {

// The environment variable's value, or `otherwise` when it is unset or empty.
std::string EnvironmentOr(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so an empty path never replaces the built-in one.
  return value != nullptr && *value != '\0' ? std::string(value) : otherwise;
}

}  // namespace

// Goes by the name alone and is case-sensitive: a path ending in ".EXE" counts as native.
bool IsWindowsProgram(const std::string& path) { return path.ends_with(".exe"); }

// Uses the path fixed at build time and ignores the environment, unlike Candles5(). The static
// local is built on the first call, so the reference stays valid for the rest of the run.
const ProgramUnderTest& NativeCandles5() {
  static const ProgramUnderTest program{"candles5", CANDLES5_PATH, &kLayout5xx,
                                        "TriBBS 5.xx compatible version."};
  return program;
}

const ProgramUnderTest& NativeCandles10() {
  static const ProgramUnderTest program{"candles10", CANDLES10_PATH, &kLayout10,
                                        "TriBBS 10.0 compatible version."};
  return program;
}

// The environment is read once, on the first call; changing CANDLES5_PATH afterwards has no
// effect.
const ProgramUnderTest& Candles5() {
  static const ProgramUnderTest program{"candles5",
                                        EnvironmentOr("CANDLES5_PATH", CANDLES5_PATH),
                                        &kLayout5xx, "TriBBS 5.xx compatible version."};
  return program;
}

const ProgramUnderTest& Candles10() {
  static const ProgramUnderTest program{"candles10",
                                        EnvironmentOr("CANDLES10_PATH", CANDLES10_PATH),
                                        &kLayout10, "TriBBS 10.0 compatible version."};
  return program;
}

// Only candles5 is looked at, so both path variables have to name the same kind of program.
bool TestingWindowsPrograms() { return IsWindowsProgram(Candles5().path); }

std::string ProgramInvocation(const ProgramUnderTest& program) {
  std::string words;
  // Words are joined by single blanks without quoting, so a path containing a blank can no longer
  // be told apart from two words.
  for (const std::string& word : ProgramCommand(program.path)) {
    words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

std::vector<std::string> ProgramCommand(const std::string& program) {
  if (!IsWindowsProgram(program)) return {program};
  // With no runner configured the command becomes `false`, which exits with a failure, so the test
  // fails instead of trying to execute the .exe directly.
  return {EnvironmentOr("CANDLES_PROGRAM_RUNNER", "false"), program};
}

std::vector<ProgramUnderTest> BothPrograms() { return {Candles5(), Candles10()}; }

std::string ProgramName(const ProgramUnderTest& program) { return program.name; }

// GoogleTest finds this by its name and argument type, and prints the short name for a parameter
// instead of its raw bytes.
void PrintTo(const ProgramUnderTest& program, std::ostream* out) { *out << program.name; }

std::string ExpectedBanner(const ProgramUnderTest& program) {
  return std::string("CANDLES v" CANDLES_PROJECT_VERSION " birthday bulletin generator\r\n") + program.edition_text +
         "  (c) the CANDLES developers, built " + CANDLES_BUILD_DATE + "\r\n";
}

std::string ExpectedBanner(const std::string& program_path) {
  // Both the configured and the built-in candles10 paths are recognised. Any other path, even a
  // copy of candles10 elsewhere, gets the candles5 banner.
  if (program_path == Candles10().path || program_path == NativeCandles10().path) {
    return ExpectedBanner(Candles10());
  }
  return ExpectedBanner(Candles5());
}

// ---------------------------------------------------------------------------
// Configuration files.

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, and an empty list gives an empty text.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ConfigText(const ConfigLines& c) {
  // The file has no keys, so position gives a line its meaning: min_level must stay sixth, for
  // example, and whole_month ninth.
  return CrLfLines({c.bulletin_path, c.main_dir, c.colour_flag, c.board_name, c.today_trailer,
                    c.min_level, c.use_alias, c.month_section, c.whole_month});
}

