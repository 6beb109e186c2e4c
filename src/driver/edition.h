// The edition a program is built for: the user-record layout it reads, the
// edition text of its banner and its name. Each program passes its own to
// the run; everything else is the same compiled code.
#pragma once

#include "userfile/birthday_scan.h"
#include "userfile/user_record_layout.h"

struct Edition {
  const UserRecordLayout& layout;
  const char* edition_text;  // second banner line, 31 characters
  const char* program_name;  // "candles5" or "candles10"
};

// The two editions: candles5 reads 5.xx user files, candles10 10.0 files.
inline constexpr Edition kEdition5xx{kLayout5xx, "TriBBS 5.xx compatible version.", "candles5"};
inline constexpr Edition kEdition10{kLayout10, "TriBBS 10.0 compatible version.", "candles10"};

// The edition that reads the other layout.
inline const Edition& OtherEdition(const UserRecordLayout& ours) {
  return &ours == &kLayout5xx ? kEdition10 : kEdition5xx;
}

// What the scan of `edition`'s run reports a user file of the other
// edition's records as.
inline ScanEdition ScanEditionOf(const Edition& edition) {
  return ScanEdition{&edition.layout, edition.program_name,
                     OtherEdition(edition.layout).program_name};
}
