// What the run fuzzer's input bytes choose: the board (the configuration,
// the user records, a previous bulletin and an older backup), today's date
// and what disturbs the run (a key, a fault, a break or stop request, a
// terminal, short reads and writes). ReadRunInput decodes them; the model
// and the harness only read the RunInput it returns.
//
// Input layout (a byte past the end of the input reads as 0):
//   0      bulletin path: bits 0-2 the name (0 "BDAY.TXT", 1 "bday.txt",
//          2 "B", 3 "BD", 4 "BDAY.BAK", 5 standard output, 6-7 a name made
//          of the input, see below); bits 3-7 its directory (value % 5: none, "sub\",
//          "SUB\", "nodir\", ".\")
//   1      board files: bit 0 a previous bulletin, 1 an older backup, 2 the
//          previous one read-only, 3 the backup read-only, 4 the previous one
//          spelled in the other letter case, 5 the backup so, 6 a bystander
//          of the same name in the other directory, 7 the host has no second
//          names for a file (no hard links)
//   2      configuration: bits 0-1 its path (the default, "candles.cfg",
//          "CANDLES.CFG", "sub\board.cfg"); bits 2-4 its state (0-4
//          present, 5 missing, 6 read-only, 7 a directory); bit 5 lone CR line
//          ends; bit 6 a Ctrl-Z after the last line; bit 7 only the first
//          (byte 3 % 9) lines
//   3      see byte 2, bit 7
//   4      main directory: bits 0-1 the line ("", ".", "bbs", "C:\BBS\");
//          bit 2 the directories spelled in capitals on the board; bits 3-5
//          the user file (0-4 present, 5 missing, 6 a directory, 7 no mwork
//          directory); bit 6 read-only; bit 7 (1 + byte 5) bytes of a record
//          cut short at its end
//   5      see byte 4, bit 7
//   6      colour line (value % 6: "Y", "y", "Yes", "N", "", "x")
//   7-9    lines 7 to 9 (value % 8: 0-2 the letter that turns the setting
//          on, 3-5 the one that turns it off, in three spellings; 6 "Q", 7 "")
//   10-11  lowest level (16 bits, low byte first); 12 its text (value % 4:
//          decimal, "$" hexadecimal, with blanks before, junk that reads as 0)
//   13-16  today: month, day, year (1980 + value % 120), weekday
//   17     disturbances: bit 0 a key, 1 a fault, 2 a stop request, 3 the
//          request is a stop signal rather than a break; 4 standard output
//          is a terminal, 5 so is standard input; 6 short reads, 7 short
//          writes
//   18     the key's byte; 19 the poll it shows at (Spread)
//   20     the host call the request arrives before (Spread); 21 the signal
//          (value % 3: SIGHUP, SIGQUIT, SIGTERM)
//   22     the fault: the kind of call (value % 17, in HostCall's order);
//   23     the call it comes at (Spread)
//   24     bits 0-1 its code (101, 100, kHostInterrupted, 5); bit 6 kHostHeld
//          instead, on an open, a removal of a stale file or a link; bits 2-4
//          the command line (CommandForm: 0 the configuration alone, 1
//          "--help", 2 "-h", 3 "--version", 4 "-V", 5 the configuration then
//          "--check", 6 then "--version", 7 then a further parameter, which
//          is ignored); bit 5 the new bulletin's temporary file held by
//          another run; bit 7 the user file cut to half its whole records
//          before the scan's first read
//   25     whose calls count (value % 7: any, standard output, the
//          configuration, the user file, the bulletin, the backup, the new
//          bulletin's temporary file)
//   26     bytes a read gives at most; 27 bytes a write takes at most
//   then   the board name, the text after today's names and the input's
//          bulletin name, each a length byte and that many bytes; each byte
//          of the name is a character of kNameAlphabet, 0xFF a NUL
//   then   user records until the input ends, each:
//            repeat: below 0xF0 once; 0xF0 to 0xFE 2 to 16 times; 0xFF
//              then 0xA5: 1 + (the next two bytes, low first) % 3000 times;
//              0xFF then another byte: once, the other byte the form
//            form: bit 2 a raw record (a length byte L, then up to 4 * L bytes
//              of the record, the rest NUL); otherwise bits 0-1 the birth date
//              (0 today, 1 this month on a day of the input, 2 a month of the
//              input, 3 nine bytes of the input) and bits 3-4 the character
//              after the month ('/', '/', '-', NUL)
//            real name and alias: each a length byte (value % 48) and bytes
//            the birth date's bytes for its form; the level (16 bits)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/clock_reading.h"
#include "host/host.h"
#include "host/memory/fault_injecting_host.h"
#include "userfile/user_record_layout.h"

namespace run_fuzz {

// The configuration file named on the command line (nullptr: none, the
// default) by the input's choice.
constexpr const char* kConfigArguments[4] = {nullptr, "candles.cfg", "CANDLES.CFG",
                                             "sub\\board.cfg"};

// The main directory's configuration line by the input's choice, and the
// folder on the host it leads to (before the choice of capitals).
struct MainDirectoryChoice {
  const char* config_line;
  const char* host_folder;
};
constexpr MainDirectoryChoice kMainDirectoryChoices[4] = {
    {"", ""}, {".", ""}, {"bbs", "bbs"}, {"C:\\BBS\\", "C:/BBS"}};

// Lines 7 to 9: the letter that turns each on and the one that turns it off.
struct SwitchLetters {
  char on;
  char off;
};
constexpr SwitchLetters kSwitchLetters[3] = {{'A', 'N'}, {'Y', 'N'}, {'A', 'R'}};

// The command line by the input's choice: what follows the program's name
// besides the configuration argument, or in its place.
enum class CommandForm {
  kConfigOnly,
  kHelp,
  kHelpShort,
  kVersion,
  kVersionShort,
  kMisplacedCheck,
  kMisplacedVersion,
  kFurtherParameter,
};

// True when `form` makes the program answer an option rather than run.
inline bool AnswersOption(CommandForm form) {
  return form != CommandForm::kConfigOnly && form != CommandForm::kFurtherParameter;
}

// Whose calls count towards the fault's call number.
enum class FaultTarget { kAny, kStdout, kConfig, kUserFile, kBulletin, kBackup, kNewBulletin };

// One user record and how many times it stands in the file.
struct RepeatedRecord {
  std::string bytes;
  int repeat = 1;
};

// Everything the input chose.
struct RunInput {
  std::string bulletin_path;  // line 1
  int name_form = 0;
  bool place_previous = false, place_older = false;
  bool previous_read_only = false, older_read_only = false;
  bool previous_other_case = false, older_other_case = false;
  bool bystander = false;
  bool no_second_names = false;

  int config_argument = 0;  // index into kConfigArguments
  int config_state = 0;     // 0 present, 1 missing, 2 read-only, 3 a directory
  bool lone_cr = false, ctrl_z = false;
  int config_lines = 9;

  int main_dir_form = 0;  // index into kMainDirectoryChoices
  bool capitals = false;
  int user_file_state = 0;  // 0 present, 1 missing, 2 a directory, 3 no mwork
  bool user_file_read_only = false;
  std::string cut_short;  // bytes of a record cut short at the file's end

  std::string colour_line;
  std::string switch_lines[3];
  std::string level_line;
  std::int16_t min_level = 0;  // what the level line reads as
  ClockReading clock{};
  std::string board_name, trailer;

  bool key = false, fault = false, stop = false;
  bool output_terminal = false, keyboard_terminal = false;
  char key_byte = 0;
  int key_poll = 1;
  StopRequest request;
  int request_at = 1;
  HostCall fault_call = HostCall::kOpen;
  int fault_nth = 1;
  int fault_code = 0;
  FaultTarget fault_target = FaultTarget::kAny;
  std::size_t max_read = 0, max_write = 0;
  CommandForm command = CommandForm::kConfigOnly;
  bool held_by_another_run = false;  // the new bulletin's temporary file
  bool shrink_during_scan = false;   // the user file, to half its records

  std::vector<RepeatedRecord> records;
};

// Decodes the fuzzer's `size` bytes at `data` for records of `layout`.
// Every input decodes; the records stop at 4,000.
RunInput ReadRunInput(const std::uint8_t* data, std::size_t size, const UserRecordLayout& layout);

// Two decimal digits of `value`: 7 -> "07", 123 -> "23".
std::string TwoDigits(int value);

}  // namespace run_fuzz
