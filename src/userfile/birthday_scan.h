// The scan of the user file: every record is decoded, today's birthdays are
// filed into the today list and this month's into the day lists, with a
// record counter on the console and any key aborting the run.
#pragma once

#include <cstdint>

#include "lists/name_list.h"
#include "dos/outcome.h"
#include "text/short_string.h"
#include "userfile/user_record.h"
#include "userfile/user_record_layout.h"

// Whose user file the scan reads: the record layout, and the names of the
// program that reads it and of the other edition's, for the warning about a
// file of the other edition's records.
struct ScanEdition {
  const UserRecordLayout* layout;
  const char* program_name;        // "candles5"
  const char* other_program_name;  // "candles10"
};

struct ScanInputs {
  const ScanEdition* edition;
  Text main_dir;  // ends in a backslash
  bool use_alias;
  std::int16_t min_level;
  bool whole_month;
  Text month_text;  // "05"
  Text day_text;    // "09"
};

// Which lists one user goes into. `month_day` is 1 to 31 when `month` holds.
struct BirthdayMatch {
  bool today = false;
  bool month = false;
  std::int16_t month_day = 0;
};

// The two tests on the stored birth-date bytes: today's (month, slash, day
// and level) and the month's (month, and a day after today unless the whole
// month is listed). A month entry whose day is not 1 to 31 is not listed.
BirthdayMatch MatchBirthday(const DecodedUser& user, const ScanInputs& inputs);

// The user file's name in the board's main directory.
inline constexpr char kUserFileName[] = "mwork\\users.dat";

// The user file's path: "C:\BBS\" -> "C:\BBS\mwork\users.dat".
// REQUIRES: `main_dir` ends in a backslash (as Settings' does).
Text UserFilePath(const Text& main_dir);

// What filing one record did: the lists its user matched, and false in
// `stored` when a name did not fit in the name store.
struct FiledRecord {
  BirthdayMatch match;
  bool stored = true;
};

// Files the user of one record of inputs.edition->layout: into today's list and the
// day's list as MatchBirthday says, each raising its count. A record whose
// birth date is not of this month matches neither and is not decoded. When
// a name does not fit in the name store, what is left of the record is not
// filed and `stored` is false.
FiledRecord FileRecord(const ScanInputs& inputs, const unsigned char* record, BirthdayLists& lists);

// Reads UserFilePath(inputs.main_dir) from the first record to the last and
// fills `lists` (which it sets empty first). Returns GoOn at the end of the
// file, with the file closed. A key waiting before a record gives kKeyWaiting
// (the key is left for the abort to take); an unreadable file or record is
// reported on the console and ends the run with exit code 1; an exhausted
// heap budget ends it with runtime error 203.
Outcome ScanUsers(const ScanInputs& inputs, BirthdayLists& lists);
