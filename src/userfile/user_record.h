// One user record turned into the values the birthday scan works with.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"
#include "userfile/user_record_layout.h"

struct DecodedUser {
  Text listed_name;               // real name or alias, up to its first NUL
  ShortString<9> birth_date_bytes;  // the nine stored bytes, NUL bytes included
  ShortString<9> birth_date_text;   // the stored date up to its first NUL
  std::int16_t level = 0;
};

// The same values as views into the record, valid while its bytes are: the
// scan files a name from here without copying it on the way.
struct UserRecordView {
  std::string_view listed_name;
  std::string_view birth_date_bytes;
  std::string_view birth_date_text;
  std::int16_t level = 0;
};

// Decodes `record` (layout.record_size_bytes bytes). Aliases are listed when
// `use_alias` is true, real names otherwise.
DecodedUser DecodeUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                             bool use_alias);

// DecodeUserRecord's values, not copied.
UserRecordView ViewUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                              bool use_alias);
