// The edition a program is built for: the user-record layout it reads and
// the edition text of its banner. Each program passes its own to the run;
// everything else is the same compiled code.
#pragma once

#include "userfile/user_record_layout.h"

struct Edition {
  const UserRecordLayout& layout;
  const char* edition_text;  // second banner line, 31 characters
  const char* program_name;  // "candles5" or "candles10"
};

// The two editions: candles5 reads 5.xx user files, candles10 10.0 files.
inline constexpr Edition kEdition5xx{kLayout5xx, "TriBBS 5.xx compatible version.", "candles5"};
inline constexpr Edition kEdition10{kLayout10, "TriBBS 10.0 compatible version.", "candles10"};
