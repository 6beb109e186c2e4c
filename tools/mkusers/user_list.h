// The readable user list: one user a line,
//
//   real name | alias | MM/DD/YY | level
//
// Blanks and tabs around each field are dropped. Blank lines and lines whose
// first non-blank character is '#' are skipped. A CR before the line's LF
// is dropped, so lists with CR LF line ends read the same. Bytes are taken
// as they are (code page 437 for anything beyond ASCII).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mkusers/user_entry.h"
#include "userfile/user_record_layout.h"

struct ListError {
  std::size_t line_number;  // counting from 1
  std::string message;      // e.g. "birth date \"13/01/70\": month must be 01 to 12"
};

struct ParsedList {
  std::vector<UserEntry> users;
  std::vector<ListError> errors;  // every bad line, in order; empty when all are good
};

// Parses the whole list for records of `layout`: names longer than the
// layout's name fields are errors, as are dates that are not a real
// MM/DD/YY day (02/29 is allowed) and levels outside -32768..32767.
ParsedList ParseUserList(std::string_view text, const UserRecordLayout& layout);

// Checks one birth date; returns an empty text when it is a valid
// "MM/DD/YY", else what is wrong with it.
//   "07/04/76" -> ""     "7/4/76" -> "must be MM/DD/YY"
std::string CheckBirthDate(std::string_view date);
