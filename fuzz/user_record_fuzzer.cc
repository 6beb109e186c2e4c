// One user record of either layout, decoded and matched against today's
// date. The first bytes of the input choose the layout, the name kind, the
// date and the lowest level; the rest is the record (cut or padded with
// NULs to the record size).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "require.h"
#include "text/short_string.h"
#include "userfile/birthday_scan.h"
#include "userfile/user_record.h"
#include "userfile/user_record_layout.h"

namespace {

constexpr std::size_t kHeaderBytes = 5;

Text TwoDigits(int value) {
  char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  return Text(std::string_view(digits, 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const UserRecordLayout& layout = (data[0] & 1) ? kLayout10 : kLayout5xx;
  const ScanEdition edition{&layout, "candles", "other"};
  ScanInputs inputs{&edition,
                    Text("."),
                    (data[0] & 2) != 0,
                    static_cast<std::int16_t>(data[3] | (data[4] << 8)),
                    (data[0] & 4) != 0,
                    TwoDigits(data[1] % 12 + 1),
                    TwoDigits(data[2] % 31 + 1)};
  std::vector<unsigned char> record(layout.record_size_bytes, 0);
  std::memcpy(record.data(), data + kHeaderBytes,
              std::min(size - kHeaderBytes, layout.record_size_bytes));

  DecodedUser user = DecodeUserRecord(layout, record.data(), inputs.use_alias);
  const FieldPlace& name = inputs.use_alias ? layout.alias : layout.real_name;
  const char* name_bytes = reinterpret_cast<const char*>(record.data() + name.offset);
  std::size_t name_length = strnlen(name_bytes, name.width);
  Require(user.listed_name.view() == std::string_view(name_bytes, name_length));
  const char* date_bytes = reinterpret_cast<const char*>(record.data() + layout.birth_date.offset);
  Require(user.birth_date_bytes.view() == std::string_view(date_bytes, layout.birth_date.width));
  Require(user.birth_date_text.view() ==
          std::string_view(date_bytes, strnlen(date_bytes, layout.birth_date.width)));
  const unsigned char* level = record.data() + layout.level.offset;
  Require(user.level == static_cast<std::int16_t>(level[0] | (level[1] << 8)));

  BirthdayMatch match = MatchBirthday(user, inputs);
  std::string_view date = user.birth_date_bytes.view();
  std::string_view month = inputs.month_text.view();
  std::string_view day = inputs.day_text.view();
  bool today_date = date.substr(0, 2) == month && date[2] == '/' && date.substr(3, 2) == day;
  Require(match.today == (today_date && user.level >= inputs.min_level));
  if (match.month) {
    Require(date.substr(0, 2) == month);
    Require(match.month_day >= 1 && match.month_day <= kDaysInLongestMonth);
    Require(inputs.whole_month || date.substr(3, 2) > day);
  }
  // A day written as two digits 01 to 31 in this month is always listed
  // when the whole month is, and only after today otherwise.
  bool two_digit_day = date[3] >= '0' && date[3] <= '9' && date[4] >= '0' && date[4] <= '9';
  int stored_day = two_digit_day ? (date[3] - '0') * 10 + (date[4] - '0') : 0;
  if (date.substr(0, 2) == month && stored_day >= 1 && stored_day <= 31) {
    bool listed = inputs.whole_month || date.substr(3, 2) > day;
    Require(match.month == listed);
    if (listed) Require(match.month_day == stored_day);
  }
  return 0;
}
