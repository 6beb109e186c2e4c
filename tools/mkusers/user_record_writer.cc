#include "mkusers/user_record_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

void PutText(std::vector<unsigned char>& record, const FieldPlace& place, const std::string& text) {
  std::size_t count = std::min(text.size(), place.width);
  std::copy_n(text.begin(), count, record.begin() + static_cast<std::ptrdiff_t>(place.offset));
}

}  // namespace

std::vector<unsigned char> EncodeUserRecord(const UserEntry& user, const UserRecordLayout& layout) {
  std::vector<unsigned char> record(layout.record_size_bytes, 0);
  PutText(record, layout.real_name, user.real_name);
  PutText(record, layout.alias, user.alias);
  PutText(record, layout.birth_date, user.birth_date);
  auto level = static_cast<std::uint16_t>(user.level);
  record[layout.level.offset] = static_cast<unsigned char>(level & 0xFF);
  record[layout.level.offset + 1] = static_cast<unsigned char>(level >> 8);
  return record;
}
