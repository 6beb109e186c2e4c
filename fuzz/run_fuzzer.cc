// A whole run of candles5 (run5_fuzzer) or candles10 (run10_fuzzer) in the
// process, on the in-memory host behind a fault-injecting host. The input
// (run_input.h) describes the board, today's date and what disturbs the run:
// a key at a chosen poll, one fault on a chosen host call, a break or stop
// request that arrives before a chosen host call, a terminal, short reads
// and writes, a new bulletin's temporary file that another run holds, a
// user file cut while the scan reads it; and the command line (the
// configuration, --help, --version, an option word in the wrong place).
//
// After the run, a small model of its own (run_model.h, expected_bulletin.h,
// the board's names resolved by board_names.h) is held against what the run
// did (run_checks.h):
//   - the exit code is one that the run's disturbances allow, and the one the
//     model predicts when nothing disturbed the run;
//   - the console's last line matches the exit code ("Created bulletin file
//     X.", an "Error:  ..." line or "Program aborted...", "Runtime error NNN
//     at SSSS:OOOO.", "^C"), word for word where the model knows the message;
//   - a break ends the run through end_process with 255, a stop by its signal;
//   - an option is answered on its stream with its exit code, and nothing
//     on the board changes;
//   - a run that meets another run's temporary file says so and leaves it;
//     a user file cut during the scan ends the run with the read problem,
//     and standard error says the file shrank;
//   - the user file (as cut, if it was) and every file the run has no
//     business with are left as they were; after a failure or a stop the
//     previous bulletin and the older backup are as they were, no bulletin
//     is left where there was none, and the new bulletin's temporary file
//     is gone; after a written bulletin the previous one is the backup;
//   - a written bulletin (file or standard output) lists today's names and
//     each day's names, each name one of the records' names cut to 31
//     characters, in the lists' order (by bytes, equal names in the reverse of
//     file order, seen through the first name's birth text in a day heading),
//     with counts, date line and day headings that match; the centring blanks
//     are not looked at.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/edition.h"
#include "driver/program.h"
#include "host/host.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "expected_bulletin.h"
#include "program_end.h"
#include "run_board.h"
#include "run_checks.h"
#include "run_input.h"
#include "run_model.h"

#if CANDLES_FUZZ_EDITION == 10
const Edition& kFuzzEdition = kEdition10;
#else
const Edition& kFuzzEdition = kEdition5xx;
#endif

namespace run_fuzz {
namespace {

// The path whose calls count towards the fault's call number; "" for any.
std::string FaultPath(FaultTarget target, const Board& board) {
  switch (target) {
    case FaultTarget::kAny:
      return "";
    case FaultTarget::kStdout:
      return kStdoutPath;
    case FaultTarget::kConfig:
      return board.config_path;
    case FaultTarget::kUserFile:
      return board.user_file;
    case FaultTarget::kBulletin:
      return board.bulletin_target;
    case FaultTarget::kBackup:
      return board.backup;
    case FaultTarget::kNewBulletin:
      return NewBulletinPath(board);
  }
  return "";
}

// Puts the input's fault on `faulty`; `moment` is filled in just before the
// fault's call.
void InjectFault(const RunInput& in, const ConfigModel& config, const ListModel& lists,
                 const MemoryHost& host, FaultInjectingHost& faulty, const Board& board,
                 FaultMoment& moment) {
  std::string path = FaultPath(in.fault_target, board);
  // An empty path would let every call count: a fault aimed at a file the
  // board does not have goes nowhere.
  if (path.empty() && in.fault_target != FaultTarget::kAny) return;
  faulty.FailCall(in.fault_call, in.fault_nth, in.fault_code, path);
  faulty.BeforeCall(
      in.fault_call, in.fault_nth,
      [&in, &config, &lists, &board, &moment, &host](FaultInjectingHost&) {
        // The bulletin is prepared after the free-memory line and before
        // the scan's first line.
        const std::string& out = host.StandardOutputBytes();
        moment.preparing = out.find("\r\nAllocated memory:") != std::string::npos &&
                           out.find("Press any key to abort.") == std::string::npos;
        const std::string* written = host.FileBytes(NewBulletinPath(board));
        moment.finishing = written != nullptr && IsBulletin(*written, in, config, lists);
      },
      path);
}

// Sets up the run's disturbances on the host and on the faulty host over
// it. `moment` is filled in just before the fault's call.
void Disturb(const RunInput& in, const ConfigModel& config, const ListModel& lists,
             MemoryHost& host, FaultInjectingHost& faulty, const Board& board,
             FaultMoment& moment) {
  host.SetOutputIsTerminal(in.output_terminal);
  host.SetKeyboardIsTerminal(in.keyboard_terminal);
  faulty.SetMaxReadBytes(in.max_read);
  faulty.SetMaxWriteBytes(in.max_write);
  if (in.key) host.SetStandardInput(std::string(1, in.key_byte), in.key_poll);
  if (in.stop) faulty.RequestStopAt(in.request_at, in.request);
  if (in.fault) InjectFault(in, config, lists, host, faulty, board, moment);
  // A host without second names for a file: the previous bulletin is moved
  // to the backup's name.
  if (in.no_second_names) {
    for (int nth = 1; nth <= 8; ++nth) faulty.FailCall(HostCall::kLink, nth, kHostUnsupported);
  }
}

// The words after the program's name for each CommandForm: with the
// configuration first (the default one named when the input names none)
// or without it, and the word after it.
struct CommandWords {
  bool configuration;
  const char* word;
};
constexpr CommandWords kCommandWords[8] = {
    {true, nullptr},      // kConfigOnly: the configuration as the input names it
    {false, "--help"},    // kHelp
    {false, "-h"},        // kHelpShort
    {false, "--version"}, // kVersion
    {false, "-V"},        // kVersionShort
    {true, "--check"},    // kMisplacedCheck
    {true, "--version"},  // kMisplacedVersion
    {true, "tonight"},    // kFurtherParameter
};

// The command line of the input's run, argv[argc] the null pointer.
std::vector<const char*> CommandLineOf(const RunInput& in, const Edition& edition) {
  std::vector<const char*> argv{edition.program_name};
  const char* argument = kConfigArguments[in.config_argument];
  const CommandWords& words = kCommandWords[static_cast<int>(in.command)];
  if (in.command == CommandForm::kConfigOnly) {
    if (argument != nullptr) argv.push_back(argument);
  } else if (words.configuration) {
    argv.push_back(argument == nullptr ? "candles.cfg" : argument);
  }
  if (words.word != nullptr) argv.push_back(words.word);
  return argv;
}

// Runs the program once on the input's board and checks the run.
void RunAndCheck(const std::uint8_t* data, std::size_t size) {
  const Edition& edition = kFuzzEdition;
  RunInput in = ReadRunInput(data, size, edition.layout);
  ConfigModel config = ModelConfig(in);
  ListModel lists = ModelLists(in, config, edition.layout);

  MemoryHost host;
  FaultInjectingHost faulty(host);
  host.SetClock(in.clock);
  Board board = BuildBoard(in, host);
  const std::string* users = board.user_file_present ? host.FileBytes(board.user_file) : nullptr;
  if (users != nullptr && RefusedAsOtherEdition(*users, edition.layout)) {
    const Edition& other = OtherEdition(edition.layout);
    board.other_edition_error = "Error:  users.dat has " +
                                std::to_string(other.layout.record_size_bytes) +
                                "-byte records: use " + other.program_name + ".";
  }
  FaultMoment moment;
  Disturb(in, config, lists, host, faulty, board, moment);

  // The user file cut to half its whole records before the scan's first
  // read, as another program might while the run reads it: the length the
  // scan took at its start promises records that are gone. The scan opens
  // the file, takes its length and has the edition look open and close it
  // once more before it reads.
  const std::size_t record_bytes = edition.layout.record_size_bytes;
  auto cut_user_file = [&](FaultInjectingHost&) {
    const std::string* users = host.FileBytes(board.user_file);
    if (users == nullptr || users->size() < record_bytes) return;
    std::size_t kept = users->size() / record_bytes / 2 * record_bytes;
    board.user_file_cut_to = static_cast<long long>(kept);
    host.WriteFile(board.user_file, users->substr(0, kept));
  };
  if (in.shrink_during_scan && board.user_file_present) {
    faulty.BeforeCall(
        HostCall::kClose, 1,
        [&](FaultInjectingHost& calls) {
          calls.BeforeCall(HostCall::kRead, 1, cut_user_file, board.user_file);
        },
        board.user_file);
  }

  std::vector<const char*> argv = CommandLineOf(in, edition);
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  std::map<std::string, MemoryHost::Entry> before;
  if (AnswersOption(in.command)) before = host.Entries();
  MemoryRun run = RunOnMemoryHost(
      host, [&] { return EndedAs(faulty, RunProgram(edition, faulty, argc, argv.data())); });
  CheckedRun checked{in, config, lists, board, host, faulty, run, ClassifyFaults(faulty, moment)};
  if (AnswersOption(in.command)) {
    CheckOptionAnswer(checked, edition.program_name, edition.edition_text, before);
    return;
  }

  // Without a fault or a request, and with a key only where it is asked for
  // before every record, the model knows how the run ends. A user file cut
  // during the scan ends it with a read problem, unless a key or a full
  // name store could come first.
  std::optional<Ending> predicted;
  if (!in.fault && !in.stop && !(in.key && in.keyboard_terminal)) {
    predicted = PredictEnding(in, config, board, lists);
    if (board.user_file_cut_to >= 0) {
      predicted.reset();
      if (!in.key && lists.heap_full_at == 0) predicted = Ending::kReadProblem;
    }
  }
  CheckEnd(checked, predicted);
  if (predicted == Ending::kReadProblem && board.user_file_cut_to >= 0) CheckShrinkReported(checked);
  if (board.stdout_bulletin && run.exit_code == 0 && !run.ended_by_host) {
    CheckStandardOutputBulletin(checked);
  }
  CheckFiles(checked);
}

}  // namespace
}  // namespace run_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_fuzz::RunAndCheck(data, size);
  return 0;
}
