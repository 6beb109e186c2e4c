#include "userfile/user_record.h"

#include "text/text_helpers.h"

DecodedUser DecodeUserRecord(const UserRecordLayout& layout, const unsigned char* record,
                             bool use_alias) {
  DecodedUser user;
  const FieldPlace& name = use_alias ? layout.alias : layout.real_name;
  user.listed_name = CutAtNul(FieldText(record + name.offset, name.width));
  Text date = FieldText(record + layout.birth_date.offset, layout.birth_date.width);
  user.birth_date_bytes = date;
  user.birth_date_text = CutAtNul(date);
  const unsigned char* level = record + layout.level.offset;
  user.level = static_cast<std::int16_t>(static_cast<std::uint16_t>(level[0] | (level[1] << 8)));
  return user;
}
