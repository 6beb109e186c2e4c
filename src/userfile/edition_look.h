// Whether a user file is the other edition's: a 10.0 file read by candles5,
// or a 5.xx file read by candles10, gives a bulletin of nobody without any
// error. Both the run and the board check take the same verdict from here.
//
// The verdict has three values:
//
//   kOwn        nothing says the file is the other edition's;
//   kLikeOther  more of the records hold a birth date where the other
//               edition keeps it than where this one does (the first 64 KiB
//               are looked at): the run warns and goes on;
//   kOther      beyond doubt the other edition's: no record of the whole
//               file holds anything like a birth date where this edition
//               keeps it, and most of the other edition's records that are
//               not empty hold a real one (month 01 to 12, day 01 to 31)
//               where that edition keeps it: the run refuses the file.
//
// A file of this edition reaches kOther only when none of its records holds
// a birth date and most hold one at the other edition's place, which for
// either edition lies in bytes that the board writes as a name's tail or
// not at all; where a file leaves room for doubt it is kLikeOther at most.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/record_file.h"
#include "text/short_string.h"
#include "userfile/user_record_layout.h"

// The bytes of a user file the first look is taken from: its first 64 KiB,
// a whole number of records of either edition.
inline constexpr std::size_t kEditionLookBytes = 64 * 1024;

// The layout of the other edition's records.
const UserRecordLayout& OtherLayout(const UserRecordLayout& ours);

enum class EditionLook {
  kOwn,
  kLikeOther,
  kOther,
};

// What the whole records of some bytes of a user file hold, read in this
// edition's layout and in the other's.
struct EditionMarks {
  // Records of this edition with a date of the form "MM/DD/YY" at its place.
  std::int64_t own_shaped = 0;
  // Records of this edition whose date place begins like any date: a digit,
  // then a slash as its second or third byte ("5/3/60" included).
  std::int64_t own_dated = 0;
  // Records of the other edition with a date of the form "MM/DD/YY" at its
  // place.
  std::int64_t other_shaped = 0;
  // Records of the other edition that hold a byte other than NUL; counted,
  // as other_born is, only where own_dated is 0 (0 otherwise).
  std::int64_t other_filled = 0;
  // Records of the other edition with a real birth date at its place:
  // "MM/DD/YY", month 01 to 12, day 01 to 31.
  std::int64_t other_born = 0;

  EditionMarks& operator+=(const EditionMarks& more);
};

// The marks of the whole records in `bytes`, which begin at a record of
// both editions (at a multiple of 1024 bytes into the file).
EditionMarks MarkEditions(const UserRecordLayout& ours, std::string_view bytes);

// True when `marks` say the file is beyond doubt the other edition's.
bool BeyondDoubtOther(const EditionMarks& marks);

// The verdict on a whole user file held in `bytes`, by the rule of
// LookAtUserFile.
EditionLook LookAtEdition(const UserRecordLayout& ours, std::string_view bytes);

// What the verdict on a user file rests on: the marks it was made from
// (the whole file's for kOther, the first kEditionLookBytes' otherwise).
struct EditionVerdict {
  EditionLook look = EditionLook::kOwn;
  EditionMarks marks;
};

// The verdict on the user file `name` (a DOS name), read from its start: its
// first kEditionLookBytes, and the rest only when those are beyond doubt
// the other edition's. kOwn when the file cannot be opened; a read that
// fails on the way makes a kOther kLikeOther. Leaves no I/O result pending.
EditionVerdict LookAtUserFile(const UserRecordLayout& ours, const Text& name);

// The same for a user file the scan has opened and asked the length of,
// before its first record is read: the look takes the file's first bytes
// from the scan's first block (ReadFirstBlock), which holds them on a file
// that gives them in one read. Only where it wants more than that block
// holds is the file read again, from its start, through a handle of its
// own opened at the name as the scan resolved it.
EditionVerdict LookAtOpenUserFile(const UserRecordLayout& ours, RecordFile& users);
