// Small text helpers shared by the configuration reader, the user-file scan
// and the bulletin writer. None keeps state or touches a file.
#pragma once

#include <cstdint>

#include "text/short_string.h"

// True for the ASCII digits '0' to '9'.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "" for exactly 1, "s" for every other count (0 and negatives included).
Text Plural(std::int16_t count);

// The day digits without a leading zero: "07" -> "7", "10" -> "10",
// "00" -> "0". A text not starting with '0' is returned whole.
Text StripZero(const Text& day);

// "st", "nd", "rd" or "th" for a day of the month: 1 -> "st", 12 -> "th",
// 22 -> "nd". Numbers outside 1 to 31 get "th".
Text OrdinalSuffix(std::int16_t day);

// `text` with leading blanks that centre it on an 80-column screen. `hidden`
// is twice the number of characters the screen does not show (8 for each
// four-character colour code). A text of 80 or more visible characters gets
// no blanks. "" -> 40 blanks; 21 characters -> 30 blanks in front.
Text CentreLine(const Text& text, std::int16_t hidden);

// Appends `count` copies of `c` (none for a count below 1), as many as fit.
void AppendRepeated(Text& text, char c, int count);

// The blanks CentreLine puts in front of a text of `size` characters: 0 for
// none.
int CentrePad(std::size_t size, std::int16_t hidden);

// `text`, then `code`, then one `filler` for every column from the text's
// length up to `last`, both included. The code takes no column.
//   DotLeader("Ann", "", '.', 40) -> "Ann" and 38 dots
Text DotLeader(const Text& text, const Text& code, char filler, std::int16_t last);
