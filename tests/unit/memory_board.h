// The board of the unit tests that run a whole program on the in-memory
// host, made of the pieces the end-to-end board is made of: the nine
// configuration lines of support/board.h, a user file written by the one
// record encoder, and the console texts of support/expected_text.h. Today
// is Friday, 3 May 1996.
//
//   MemoryBoard board;
//   board.config.bulletin_path = "TXT/BDAY.TXT";
//   board.users = EditionUserFile(kEdition5xx, {{"JOHN DOE", "", "05/03/60", 10}});
//   BoardRun run = RunBoard(kEdition5xx, board, [](MemoryHost&, FaultInjectingHost& host) {
//     host.FailCall(HostCall::kClose, 1, 101, "TXT/BDAY.TXT.candles-new");
//   });
//   EXPECT_EQ(run.console, ConsoleUpToMemoryLine(ProgramOf(kEdition5xx)) + ...);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/edition.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "mkusers/user_record_writer.h"
#include "support/board.h"

// Where the configuration's main directory "bbs" keeps the user file.
inline constexpr char kBoardUsersPath[] = "bbs/mwork/users.dat";

// What the memory host holds before the run.
struct MemoryBoard {
  ConfigLines config;                        // as candles.cfg
  std::string users;                         // the user file's bytes
  std::map<std::string, std::string> files;  // further files: a previous bulletin, ...
  bool terminal = false;                     // standard output is a terminal
  std::int64_t tick_ns = 0;  // each clock reading moves on by this much; 0: the host's 1 ms
};

// The bytes of a user file of `users` in `edition`'s records.
std::string EditionUserFile(const Edition& edition, const std::vector<UserFields>& users);

// Puts `board`'s files on `host`, its clock on today, and standard output
// on a terminal or not.
void PutBoard(MemoryHost& host, const MemoryBoard& board);

// The files after a run that left the configuration and the user file as
// PutBoard put them, with `others` the only other files.
std::map<std::string, std::string> BoardFilesWith(
    const MemoryBoard& board, const std::map<std::string, std::string>& others);

// The program under test of `edition`, for the console texts of
// support/expected_text.h (the banner's edition line).
const ProgramUnderTest& ProgramOf(const Edition& edition);

// How a run on the board ended.
struct BoardRun {
  int exit_code = -1;
  std::string console;                       // every byte of standard output
  std::map<std::string, std::string> files;  // every file after the run
  std::string error_output;                  // every byte of standard error
};

// Runs `edition`'s program with `args` after its name on `board`, after
// `arrange` has put its faults on the host. However the run ends, it must
// have closed what it opened.
BoardRun RunBoard(const Edition& edition, const MemoryBoard& board,
                  const std::function<void(MemoryHost&, FaultInjectingHost&)>& arrange = nullptr,
                  const std::vector<std::string>& args = {});
