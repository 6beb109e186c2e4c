// The run fuzzer's model of a run: what the configuration sets, which names
// the records put in the bulletin's lists, and how a run that nothing
// disturbs ends (its exit code and the console's last line). It shares only
// constants with the program (the user file's layout, the name store's
// size): the records are decoded and the lists sorted here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "run_board.h"
#include "run_input.h"
#include "userfile/user_record_layout.h"

namespace run_fuzz {

// What the configuration's lines 3 and 7 to 9 set.
struct ConfigModel {
  bool colour = false;
  bool use_alias = false, month_section = false, whole_month = false;
  int invalid_line = 0;  // 7, 8 or 9: the first invalid switch line
};

// The names that one repeated record lists: its copies stand together in the
// file and in a list, since they are equal. The texts are views into the
// record's bytes.
struct Listed {
  std::string_view name;        // cut to 31 characters
  std::string_view birth_text;  // the stored date up to its first NUL
  int index;                    // 1-based place of the first copy in the user file
  int count;                    // copies
};

// What the records give: the lists as the bulletin shows them.
struct ListModel {
  std::vector<Listed> today;
  std::array<std::vector<Listed>, 32> days;  // days[1] to days[31]
  int today_count = 0;
  int month_count = 0;
  int whole_records = 0;
  int heap_full_at = 0;  // the record whose names no longer fit (0: none)
};

// How a run ends.
enum class Ending {
  kWritten,
  kConfigMissing,
  kConfigInvalid,
  kNotCreated,
  kNotOpened,
  kReadProblem,
  kAborted,
  kHeapFull,
  kOtherEdition,
  kHeld,  // another run is writing the bulletin
};

ConfigModel ModelConfig(const RunInput& in);

// The lists of the records of `in`, whose views point into `in`.
ListModel ModelLists(const RunInput& in, const ConfigModel& config,
                     const UserRecordLayout& layout);

// True when the run refuses `file` as the other edition's user file: no
// record of `ours` begins its date with a digit and a slash as the second or
// third byte; more than half of the other edition's records that are not
// all NUL hold MM/DD/YY (month 1 to 12, day 1 to 31) at that edition's
// place, in the whole file and in its first 64 KiB alike.
bool RefusedAsOtherEdition(std::string_view file, const UserRecordLayout& ours);

// What the run ends with when nothing disturbs it but a key asked for
// between records.
Ending PredictEnding(const RunInput& in, const ConfigModel& config, const Board& board,
                     const ListModel& lists);

// 0 for a written bulletin, 203 for a full name store, 1 otherwise.
int ExitCodeOf(Ending ending);

// The console's last line for `ending`, as far as it is known: for
// kReadProblem and kHeapFull what the line ends with.
std::string ExpectedLastLine(Ending ending, const RunInput& in, const ConfigModel& config,
                             const Board& board);

}  // namespace run_fuzz
