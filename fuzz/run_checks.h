// The run fuzzer's checks: a run on the memory host held against the model
// of its input. A check that fails reports the mismatch with the run's
// console and files on standard error and aborts, which the fuzzer reports
// as a crash and keeps the input for.
//
// A fault that a check cannot see past loosens it only as far as the fault
// goes (see Faults): a failed console write may hide the last line, a failed
// lookup may make the bulletin beside an entry of another letter case, a
// failed rename in the swap may have made the backup already, and a failed
// removal may leave the temporary file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "run_board.h"
#include "run_input.h"
#include "run_model.h"

namespace run_fuzz {

// The path under which the fault-injecting host counts standard output's
// calls.
constexpr char kStdoutPath[] = "<stdout>";

// The faults the run met, as far as the checks care.
struct Faults {
  bool on_stdout = false;  // a write to standard output failed
  bool on_files = false;   // some other call failed
  // A lookup failed while the bulletin was prepared: the bulletin or the
  // backup may have been made under its name as configured beside an entry
  // of another letter case, and a previous bulletin taken for absent and
  // replaced.
  bool lookup = false;
  // A lookup, erase, rename or link failed while the whole new bulletin was
  // being put in place: the backup may hold the previous bulletin already,
  // in place of the older one, or an older one in another letter case may
  // stand beside it.
  bool swap = false;
  // The removal of the new bulletin's temporary file failed: it may be left.
  bool discard = false;
  int code = 0;  // the last fault's code
};

// The fault's moment, as it stood just before the call.
struct FaultMoment {
  bool preparing = false;  // the run was making the new bulletin's file
  bool finishing = false;  // the new bulletin was whole in its temporary file
};

// The faults that `faulty` fired, each at `moment`.
Faults ClassifyFaults(const FaultInjectingHost& faulty, const FaultMoment& moment);

// A finished run and the model of its input: what the checks compare.
struct CheckedRun {
  const RunInput& in;
  const ConfigModel& config;
  const ListModel& lists;
  const Board& board;
  const MemoryHost& host;
  const FaultInjectingHost& faulty;
  const MemoryRun& run;
  Faults faults;
};

// The exit code, the way the run ended and the console's last line; the
// exact ones of `predicted` when the model knows how the run ends.
void CheckEnd(const CheckedRun& checked, std::optional<Ending> predicted);

// The bulletin on standard output: after the progress line, before the
// closing report. For a run that wrote it there.
void CheckStandardOutputBulletin(const CheckedRun& checked);

// A run whose user file was cut during the scan, and that ended with the
// read problem: standard error says the file shrank.
void CheckShrinkReported(const CheckedRun& checked);

// A run that answers an option in place of the night's work: "Usage:" on
// standard output for --help and -h with exit code 0, the version lines for
// --version and -V, the misplaced option named on standard error with the
// usage and exit code 2; nothing but the answer is written, whatever fault
// comes, and `before` (the tree before the run) is left as it was.
void CheckOptionAnswer(const CheckedRun& checked, std::string_view program_name,
                       std::string_view edition_text,
                       const std::map<std::string, MemoryHost::Entry>& before);

// The files after the run against the board before it.
void CheckFiles(const CheckedRun& checked);

}  // namespace run_fuzz
