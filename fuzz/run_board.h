// The board a run fuzzer's input describes, put on the memory host, and the
// model's word on where the run is to write its bulletin and backup.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "board_names.h"
#include "host/memory/memory_host.h"
#include "run_input.h"

namespace run_fuzz {

struct Board {
  Entries entries;                           // before the run
  std::map<std::string, std::string> files;  // before the run
  std::set<std::string> read_only;           // files marked read-only
  std::string config_path;                   // host path
  std::string config_shown;                  // as the console names it
  std::string main_dir_shown;                // line 2 with its backslash
  std::string user_file;                     // host path
  bool user_file_present = false;

  bool stdout_bulletin = false;  // line 1 is empty
  bool creatable = false;        // the bulletin can be created (and backed up)
  std::string bulletin_target;   // host path line 1 reaches
  std::string bulletin_file;     // host path the bulletin is written to, when creatable
  bool previous = false;         // a previous bulletin there, to become the backup
  std::string previous_bytes;
  std::string older;          // the file under the backup's name, erased first ("" none)
  std::string backup;         // host path the backup is made at, when creatable ("" none)
  std::string backup_target;  // host path the backup's name reaches as spelled
  // The console's error line of a run that refuses the user file as the
  // other edition's ("" when the model says it is read).
  std::string other_edition_error;
  // The new bulletin's temporary file that another run holds and is
  // writing ("" none): the run leaves it to that run.
  std::string held;
  // Set after the run: the user file was cut to this many bytes during the
  // scan (-1: it was not).
  long long user_file_cut_to = -1;
};

// Puts the configuration, the user file, the previous bulletin, an older
// backup and a bystander on `host` as `in` chose, and works out where the
// run is to write the bulletin and make the backup.
Board BuildBoard(const RunInput& in, MemoryHost& host);

// The user file's bytes as the board has them before the run.
std::string UserFileBytes(const RunInput& in);

// Where the run writes the new bulletin until it is whole ("" for none).
std::string NewBulletinPath(const Board& board);

// True when `bytes` are the records (and the record cut short) of `in`: the
// user file as the board had it.
bool IsUserFile(std::string_view bytes, const RunInput& in);

}  // namespace run_fuzz
