#include "userfile/user_record.h"

#include <cstring>

namespace {

// The text of a NUL-terminated field: its bytes before the first NUL, or all
// of them when none is NUL. A view into the record rather than a copy, since
// every record of the user file passes through here.
std::string_view FieldUpToNul(const unsigned char* record, const FieldPlace& place) {
  const char* field = reinterpret_cast<const char*>(record + place.offset);
  const void* nul = std::memchr(field, '\0', place.width);
  std::size_t length = nul == nullptr ? place.width : static_cast<std::size_t>(
                                                           static_cast<const char*>(nul) - field);
  return std::string_view(field, length);
}

}  // namespace

UserRecordView ViewUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                              bool use_alias) {
  UserRecordView user;
  user.listed_name = FieldUpToNul(record, use_alias ? layout.alias : layout.real_name);
  user.birth_date_bytes = std::string_view(
      reinterpret_cast<const char*>(record + layout.birth_date.offset), layout.birth_date.width);
  user.birth_date_text = FieldUpToNul(record, layout.birth_date);
  const unsigned char* level = record + layout.level.offset;
  user.level = static_cast<std::int16_t>(static_cast<std::uint16_t>(level[0] | (level[1] << 8)));
  return user;
}

DecodedUser DecodeUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                             bool use_alias) {
  const UserRecordView view = ViewUserRecord(layout, record, use_alias);
  DecodedUser user;
  user.listed_name = view.listed_name;
  user.birth_date_bytes = view.birth_date_bytes;
  user.birth_date_text = view.birth_date_text;
  user.level = view.level;
  return user;
}
