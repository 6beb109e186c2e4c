// The user list parser of candles-mkusers on any bytes, for both record
// layouts. Every line that is neither blank nor a comment gives a user or
// an error, in order; every user it accepts is encoded by the record writer
// into a record whose four fields read back as that user, with every other
// byte 0; and the user written back as a list line parses to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mkusers/user_list.h"
#include "mkusers/user_record_writer.h"
#include "require.h"
#include "userfile/user_record_layout.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The number of lines (parted by LF) and of those that hold a user or an
// error: not blank, not a comment.
struct LineCounts {
  std::size_t lines = 0;
  std::size_t entries = 0;
};

LineCounts CountLines(std::string_view text) {
  LineCounts counts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    ++counts.lines;
    if (!line.empty() && line.front() != '#') ++counts.entries;
    start = end + 1;
  }
  return counts;
}

// The text of a NUL-padded field: its bytes up to the first NUL. The bytes
// after that NUL must all be NUL.
std::string FieldText(const std::vector<unsigned char>& record, const FieldPlace& place) {
  std::string text;
  std::size_t i = 0;
  for (; i < place.width && record[place.offset + i] != 0; ++i) {
    text += static_cast<char>(record[place.offset + i]);
  }
  for (; i < place.width; ++i) Require(record[place.offset + i] == 0);
  return text;
}

bool SameUser(const UserEntry& a, const UserEntry& b) {
  return a.real_name == b.real_name && a.alias == b.alias && a.birth_date == b.birth_date &&
         a.level == b.level;
}

void CheckUser(const UserEntry& user, const UserRecordLayout& layout) {
  for (const std::string* field : {&user.real_name, &user.alias, &user.birth_date}) {
    Require(Trimmed(*field) == *field);
    Require(field->find('|') == std::string::npos);
  }
  Require(CheckBirthDate(user.birth_date).empty());

  std::vector<unsigned char> record = EncodeUserRecord(user, layout);
  Require(record.size() == layout.record_size_bytes);
  Require(FieldText(record, layout.real_name) == user.real_name);
  Require(FieldText(record, layout.alias) == user.alias);
  Require(FieldText(record, layout.birth_date) == user.birth_date);
  const unsigned char* level = record.data() + layout.level.offset;
  Require(static_cast<std::int16_t>(level[0] | (level[1] << 8)) == user.level);

  std::vector<bool> in_field(record.size(), false);
  for (const FieldPlace* place : {&layout.real_name, &layout.alias, &layout.birth_date, &layout.level}) {
    for (std::size_t i = 0; i < place->width; ++i) in_field[place->offset + i] = true;
  }
  for (std::size_t i = 0; i < record.size(); ++i) Require(in_field[i] || record[i] == 0);

  std::string line = user.real_name + " | " + user.alias + " | " + user.birth_date + " | " +
                     std::to_string(user.level) + "\n";
  ParsedList again = ParseUserList(line, layout);
  Require(again.errors.empty() && again.users.size() == 1);
  Require(SameUser(again.users[0], user));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  LineCounts counts = CountLines(text);
  for (const UserRecordLayout* layout : {&kLayout5xx, &kLayout10}) {
    ParsedList list = ParseUserList(text, *layout);
    Require(list.users.size() + list.errors.size() == counts.entries);
    std::size_t last_line = 0;
    for (const ListError& error : list.errors) {
      Require(error.line_number > last_line && error.line_number <= counts.lines);
      Require(!error.message.empty());
      last_line = error.line_number;
    }
    for (const UserEntry& user : list.users) CheckUser(user, *layout);
  }
  return 0;
}
