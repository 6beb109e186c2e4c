// The one user-record encoder (tools/mkusers/user_record_writer.h), which
// candles-mkusers, the tests and the fuzzers write their user files with,
// against the programs' own decoder and the raw bytes of the layouts.
#include "mkusers/user_record_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "userfile/user_record.h"
#include "userfile/user_record_layout.h"

namespace {

struct Edition {
  const char* name;
  const UserRecordLayout* layout;
};
const Edition kEditions[] = {{"5.xx", &kLayout5xx}, {"10.0", &kLayout10}};

// The pointer refers to the string's own storage, so it is valid only while the record lives and
// is not modified.
const unsigned char* Bytes(const std::string& record) {
  return reinterpret_cast<const unsigned char*>(record.data());
}

// The record with the four fields blanked to NULs: what must be all zero.
std::string OutsideTheFields(std::string record, const UserRecordLayout& layout) {
  for (const FieldPlace* place :
       {&layout.real_name, &layout.alias, &layout.birth_date, &layout.level}) {
    // Each field is replaced by as many NULs as it is wide, so the record keeps its size and the
    // offsets of the remaining fields still hold.
    record.replace(place->offset, place->width, place->width, '\0');
  }
  return record;
}

TEST(UserRecordWriterTest, FieldsGoWhereTheProgramsReadThem) {
  // Level 255 is stored as FF 00 and -1 as FF FF, which tells apart a decoder that wrongly extends
  // the sign of the low byte. The names with bytes of 0x80 and above must come back unchanged,
  // without any conversion of characters.
  const UserFields users[] = {
      {"JANE DOE", "Janie", "05/03/61", 255},
      {"", "", "", 0},
      {"\x8E\x99 CP437", "\xFF\x01", "12/31/99", -1},
      {"MAX LEVEL", "Top", "02/29/80", 32767},
  };
  for (const Edition& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    for (const UserFields& user : users) {
      std::string record = UserRecordBytes(l, user);
      // This has to stop the test, because the decoder gets a bare pointer without a length and
      // would read past the end of a short record.
      ASSERT_EQ(record.size(), l.record_size_bytes) << e.name;
      DecodedUser real = DecodeUserRecord(l, Bytes(record), false);
      DecodedUser alias = DecodeUserRecord(l, Bytes(record), true);
      EXPECT_EQ(real.listed_name.view(), user.real_name) << e.name;
      EXPECT_EQ(alias.listed_name.view(), user.alias) << e.name;
      EXPECT_EQ(real.birth_date_text.view(), user.birth_date) << e.name;
      // Appending nine NULs and cutting to nine gives the stored form for any length: "05/03/61"
      // gets one NUL, and an empty date becomes nine.
      EXPECT_EQ(real.birth_date_bytes.view(), (user.birth_date + std::string(9, '\0')).substr(0, 9))
          << e.name << ": NUL padded to the field's width";
      EXPECT_EQ(real.level, user.level) << e.name;
      EXPECT_EQ(OutsideTheFields(record, l), std::string(l.record_size_bytes, '\0'))
          << e.name << ": every byte outside the fields is 0";
    }
  }
}

TEST(UserRecordWriterTest, TextsAreCutToTheirFieldAndFillItWithoutNul) {
  for (const Edition& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    std::string name(l.real_name.width, 'N');
    std::string alias(l.alias.width + 5, 'a');  // five too many
    // The name fits exactly, the alias is five characters too long, and the date has ten
    // characters for nine places, which leaves "05/03/196".
    std::string record = UserRecordBytes(l, {name, alias, "05/03/1961", 10});
    EXPECT_EQ(record.substr(l.real_name.offset, l.real_name.width), name) << e.name;
    EXPECT_EQ(record.substr(l.alias.offset, l.alias.width), alias.substr(0, l.alias.width))
        << e.name;
    EXPECT_EQ(record.substr(l.birth_date.offset, l.birth_date.width), "05/03/196") << e.name;
    // Surplus characters that ran past their field into bytes belonging to no field would show up
    // here.
    EXPECT_EQ(OutsideTheFields(record, l), std::string(l.record_size_bytes, '\0')) << e.name;
    // NULs inside a text are copied like any other byte.
    std::string with_nul("AB\0CD", 5);
    std::string nul_record = UserRecordBytes(l, {with_nul, "", "", 0});
    EXPECT_EQ(nul_record.substr(l.real_name.offset, 5), with_nul) << e.name;
  }
}

// Looks at the raw bytes instead of decoding them, so an encoder and a decoder that both swapped
// the two bytes could not hide each other's mistake.
TEST(UserRecordWriterTest, LevelIsSigned16BitLowByteFirst) {
  const struct {
    std::int16_t level;
    unsigned char low, high;
  } cases[] = {{10, 0x0A, 0x00},  {256, 0x00, 0x01},     {-1, 0xFF, 0xFF},
               {-32768, 0x00, 0x80}, {32767, 0xFF, 0x7F}, {0x1234, 0x34, 0x12}};
  for (const Edition& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    for (const auto& c : cases) {
      std::string record = UserRecordBytes(l, {"", "", "", c.level});
      // Plain char may be signed, in which case a stored 0xFF would compare as -1 and not as 255
      // without the cast.
      EXPECT_EQ(static_cast<unsigned char>(record[l.level.offset]), c.low)
          << e.name << " " << c.level;
      EXPECT_EQ(static_cast<unsigned char>(record[l.level.offset + 1]), c.high)
          << e.name << " " << c.level;
    }
  }
}

TEST(UserRecordWriterTest, AFileIsItsRecordsOneAfterTheOther) {
  const std::vector<UserFields> users = {{"A", "a", "01/01/01", 1}, {"B", "b", "02/02/02", 2}};
  for (const Edition& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    // The sum of the two records leaves no room for a file header, a separator or a trailer, and
    // an empty list gives an empty file.
    EXPECT_EQ(UserFileBytes(l, users), UserRecordBytes(l, users[0]) + UserRecordBytes(l, users[1]))
        << e.name;
    EXPECT_EQ(UserFileBytes(l, {}), "") << e.name;
    // EncodeUserRecord takes the user first and the layout second, the reverse of UserRecordBytes,
    // and must give the same bytes in a vector.
    std::vector<unsigned char> unsigned_record = EncodeUserRecord(users[1], l);
    EXPECT_EQ(std::string(unsigned_record.begin(), unsigned_record.end()),
              UserRecordBytes(l, users[1]))
        << e.name;
  }
}

}  // namespace
