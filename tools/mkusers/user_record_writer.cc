/*
 * Builds each record as a zeroed block of the layout's size and overwrites the four fields at
 * their offsets; the file and unsigned-byte forms both go through that one function.
 */
#include "mkusers/user_record_writer.h"

#include <algorithm>
#include <cstdint>

namespace {

void PutText(std::string& record, const FieldPlace& place, const std::string& text) {
  std::size_t count = std::min(text.size(), place.width);
  // As many bytes go out as come in, so the record keeps its length and later offsets stay right.
  record.replace(place.offset, count, text, 0, count);
}

}  // namespace

std::string UserRecordBytes(const UserRecordLayout& layout, const UserFields& user) {
  std::string record(layout.record_size_bytes, '\0');
  PutText(record, layout.real_name, user.real_name);
  PutText(record, layout.alias, user.alias);
  PutText(record, layout.birth_date, user.birth_date);
  // Going through unsigned keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE
  // FF.
  auto level = static_cast<std::uint16_t>(user.level);
  record[layout.level.offset] = static_cast<char>(level & 0xFF);
  record[layout.level.offset + 1] = static_cast<char>(level >> 8);
  return record;
}

std::string UserFileBytes(const UserRecordLayout& layout, const std::vector<UserFields>& users) {
  std::string bytes;
  bytes.reserve(users.size() * layout.record_size_bytes);
  for (const UserFields& user : users) bytes += UserRecordBytes(layout, user);
  return bytes;
}

std::vector<unsigned char> EncodeUserRecord(const UserFields& user,
                                            const UserRecordLayout& layout) {
  std::string record = UserRecordBytes(layout, user);
  return std::vector<unsigned char>(record.begin(), record.end());
}
