#include "driver/command_options.h"

#include <string>
#include <string_view>

#include "driver/board_check.h"
#include "driver/program.h"
#include "platform/host_io.h"

namespace {

void Print(const std::string& text) { WriteAllToHost(StandardOutput(), text); }

std::string Usage(const Edition& edition) {
  std::string name = edition.program_name;
  std::string blank(name.size(), ' ');
  return "Usage: " + name + " [CONFIG]\n" +
         "       " + name + " --check [CONFIG]\n" +
         "       " + name + " --help | --version\n" +
         "\n"
         "Writes the birthday bulletin of a board: reads the nine-line configuration\n"
         "file CONFIG (candles.cfg in the working directory by default) and the board's\n"
         "user file (MAINDIR\\mwork\\users.dat, " +
         std::to_string(edition.layout.record_size_bytes) +
         "-byte records), and greets today's birthdays.\n"
         "DOS paths in the configuration are found relative to the working directory.\n"
         "\n"
         "  --check    read the configuration as a run does and say what the run would\n"
         "             use and what would fail, changing no file; exit 0 when all is well\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Exit codes: 0 bulletin written, 1 error reported or run aborted by a key,\n"
         "255 Ctrl-C, other: a runtime error's number.\n";
}

std::string VersionText(const Edition& edition) {
  return std::string("CANDLES v") + kVersionText + " " + kCreditText + "\n" +
         edition.edition_text + std::string(RightsNoticeText().view()) + "\n";
}

}  // namespace

CommandOption ReadCommandOption(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return CommandOption::kRun;
  std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return CommandOption::kHelp;
  if (first == "--version" || first == "-V") return CommandOption::kVersion;
  if (first == "--check") return CommandOption::kCheck;
  return CommandOption::kRun;
}

int RunCommandOption(CommandOption option, const Edition& edition, int argc,
                     const char* const* argv) {
  switch (option) {
    case CommandOption::kHelp:
      Print(Usage(edition));
      return 0;
    case CommandOption::kVersion:
      Print(VersionText(edition));
      return 0;
    case CommandOption::kCheck:
      return CheckBoard(edition, argc > 2 ? argv[2] : nullptr);
    case CommandOption::kRun:
      break;
  }
  return 0;
}
