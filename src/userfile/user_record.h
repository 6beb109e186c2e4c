// One user record turned into the values the birthday scan works with.
#pragma once

#include <cstdint>

#include "text/short_string.h"
#include "userfile/user_record_layout.h"

struct DecodedUser {
  Text listed_name;               // real name or alias, up to its first NUL
  ShortString<9> birth_date_bytes;  // the nine stored bytes, NUL bytes included
  ShortString<9> birth_date_text;   // the stored date up to its first NUL
  std::int16_t level = 0;
};

// Decodes `record` (layout.record_size_bytes bytes). Aliases are listed when
// `use_alias` is true, real names otherwise.
DecodedUser DecodeUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                             bool use_alias);
