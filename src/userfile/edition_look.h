// Whether a user file looks like the other edition's: a 10.0 file read by
// candles5, or a 5.xx file read by candles10, gives a bulletin of nobody
// without any error, so both the run and the board check look for it.
#pragma once

#include <string_view>

#include "text/short_string.h"
#include "userfile/user_record_layout.h"

// The bytes of a user file the look is taken from: its first 64 KiB.
inline constexpr std::size_t kEditionLookBytes = 64 * 1024;

// The layout of the other edition's records.
const UserRecordLayout& OtherLayout(const UserRecordLayout& ours);

// True when more of the whole records in `bytes`, read in the other
// edition's layout, hold a birth date of the form "MM/DD/YY" than read in
// `ours`.
bool LooksLikeOtherEdition(const UserRecordLayout& ours, std::string_view bytes);

// The same for the first kEditionLookBytes of the file `name` (a DOS name);
// false when it cannot be read. Leaves no I/O result pending.
bool UserFileLooksLikeOtherEdition(const UserRecordLayout& ours, const Text& name);
