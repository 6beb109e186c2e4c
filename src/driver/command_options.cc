#include "driver/command_options.h"

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "driver/board_check.h"
#include "driver/program.h"
#include "dos/command_line.h"
#include "dos/host_io.h"
#include "text/help_words.h"
#include "userfile/birthday_scan.h"

namespace {

constexpr std::string_view kOptionWords[] = {"--version", "-V", "--check"};

// Where the configuration's paths lead, in the words of the system the
// program runs on.
#ifdef _WIN32
constexpr char kPathsText[] =
    "The configuration's paths are Windows paths (C:\\BBS\\TXT\\BDAY.ANS); a\n"
    "relative one is found from the working directory.\n";
#else
constexpr char kPathsText[] =
    "The configuration's DOS paths (C:\\BBS\\TXT\\BDAY.ANS) are found relative to\n"
    "the working directory, in any letter case; Linux paths work too.\n";
#endif

// Writes to the host directly, since options are answered before RunProgram calls ConsoleStart.
void Print(const std::string& text) { WriteAllToHost(StandardOutput(), text); }

std::string Usage(const Edition& edition) {
  std::string name = edition.program_name;
  return "Usage: " + name + " [CONFIG]\n" + "       " + name + " --check [CONFIG]\n" + "       " +
         name + " --help | --version\n" +
         "\n"
         "Writes the birthday bulletin of a board: reads the nine-line configuration\n"
         "file CONFIG (" +
         kDefaultConfigPath + " in the working directory by default) and the board's\n" +
         "user file (MAINDIR\\" + kUserFileName + ", " +
         std::to_string(edition.layout.record_size_bytes) +
         "-byte records), and greets today's\n"
         "birthdays.\n" +
         kPathsText +
         "\n"
         "      --check    read the configuration as a run does and say what the run\n"
         "                 would use and what would fail, changing no file; exit 0\n"
         "                 when all is well\n"
         "  -h, --help     " CANDLES_HELP_LINE_END
         "  -V, --version  show the version\n"
         "An option counts only as the first parameter.\n"
         "\n"
         "Exit codes: 0 bulletin written, 1 error reported or run aborted by a key,\n"
         "2 an option after the first parameter, 255 Ctrl-C, other: a runtime error's\n"
         "number.\n";
}

std::string VersionText(const Edition& edition) {
  return std::string("CANDLES v") + kVersionText + " " + kCreditText + "\n" +
         edition.edition_text + std::string(RightsNoticeText().view()) + "\n";
}

bool IsOptionWord(std::string_view word) {
  if (AsksForHelp(word)) return true;
  for (std::string_view option : kOptionWords) {
    if (word == option) return true;
  }
  return false;
}

// The first option word after the first parameter, or "" when there is none.
std::string MisplacedOption(const std::vector<std::string>& parameters) {
  for (std::size_t i = 1; i < parameters.size(); ++i) {
    if (IsOptionWord(parameters[i])) return parameters[i];
  }
  return std::string();
}

// The option the first argument names, as it came: only a whole argument
// counts ("--help me" is a configuration path).
CommandOption OptionOf(std::string_view first) {
  if (AsksForHelp(first)) return CommandOption::kHelp;
  if (first == "--version" || first == "-V") return CommandOption::kVersion;
  if (first == "--check") return CommandOption::kCheck;
  return CommandOption::kRun;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  // The arguments end at the first null, wherever argc says they end.
  int count = 0;
  while (count < argc && argv[count] != nullptr) ++count;
  // An option is one whole argument, the first; the words of the line are
  // read from the arguments after that.
  const CommandOption first = count >= 2 ? OptionOf(argv[1]) : CommandOption::kRun;
  const std::string after_check =
      first == CommandOption::kCheck && count > 2 ? std::string(argv[2]) : std::string();
  const std::vector<std::string> parameters = Parameters(count, argv);
  CommandLine line;
  line.misplaced_option = MisplacedOption(parameters);
  line.option = line.misplaced_option.empty() ? first : CommandOption::kMisplacedOption;
  if (line.option == CommandOption::kCheck) {
    // "--check" is one whole argument, so the check's parameters are the
    // ones after the first.
    line.config_path = ConfigPath(ParameterAt(parameters, 1));
    line.check_argument = after_check;
  } else {
    line.config_path = ConfigPath(ParameterAt(parameters, 0));
  }
  return line;
}

int RunCommandOption(const CommandLine& command_line, const Edition& edition) {
  switch (command_line.option) {
    case CommandOption::kHelp:
      Print(Usage(edition));
      return 0;
    case CommandOption::kVersion:
      Print(VersionText(edition));
      return 0;
    case CommandOption::kCheck:
      return CheckBoard(edition, command_line.config_path, command_line.check_argument);
    case CommandOption::kMisplacedOption:
      WriteAllToHost(StandardError(), std::string(edition.program_name) + ": " +
                                          command_line.misplaced_option +
                                          " must be the first parameter\n" + Usage(edition));
      return 2;
    case CommandOption::kRun:
      break;
  }
  return 0;
}
