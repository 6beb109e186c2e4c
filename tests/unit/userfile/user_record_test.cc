#include "userfile/user_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "userfile/user_record_layout.h"

namespace {

// The places of the fields in the two user-file editions, written out here
// on their own so that a wrong constant in the layout header shows.
struct EditionPlaces {
  const char* name;
  const UserRecordLayout* layout;
  std::size_t record_size;
  std::size_t real_name, name_width;
  std::size_t alias, alias_width;
  std::size_t birth_date;
  std::size_t level;
};

const EditionPlaces kEditions[] = {
    {"5.xx", &kLayout5xx, 256, 0, 31, 200, 31, 91, 133},
    {"10.0", &kLayout10, 1024, 0, 61, 61, 61, 355, 408},
};

TEST(UserRecordLayoutTest, ConstantsOfBothEditions) {
  for (const EditionPlaces& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    EXPECT_EQ(l.record_size_bytes, e.record_size) << e.name;
    EXPECT_EQ(l.real_name.offset, e.real_name) << e.name;
    EXPECT_EQ(l.real_name.width, e.name_width) << e.name;
    EXPECT_EQ(l.alias.offset, e.alias) << e.name;
    EXPECT_EQ(l.alias.width, e.alias_width) << e.name;
    EXPECT_EQ(l.birth_date.offset, e.birth_date) << e.name;
    EXPECT_EQ(l.birth_date.width, 9u) << e.name;
    EXPECT_EQ(l.level.offset, e.level) << e.name;
    EXPECT_EQ(l.level.width, 2u) << e.name;
  }
}

// A record of one edition filled with `fill`, with fields put at the
// literal offsets above.
class Record {
 public:
  Record(const EditionPlaces& e, unsigned char fill) : e_(e), bytes_(e.record_size, fill) {}

  Record& Put(std::size_t offset, const std::string& bytes) {
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return *this;
  }
  Record& RealName(const std::string& text) { return Put(e_.real_name, text); }
  Record& Alias(const std::string& text) { return Put(e_.alias, text); }
  Record& BirthDate(const std::string& bytes) { return Put(e_.birth_date, bytes); }
  Record& Level(unsigned char low, unsigned char high) {
    bytes_[e_.level] = low;
    bytes_[e_.level + 1] = high;
    return *this;
  }

  DecodedUser Decode(bool use_alias) const { return DecodeUserRecord(*e_.layout, bytes_.data(), use_alias); }

 private:
  const EditionPlaces& e_;
  std::vector<unsigned char> bytes_;
};

std::string Nul(const std::string& text) { return text + std::string(1, '\0'); }

TEST(DecodeUserRecordTest, ZeroRecordGivesEmptyValues) {
  for (const EditionPlaces& e : kEditions) {
    for (bool use_alias : {false, true}) {
      DecodedUser user = Record(e, 0).Decode(use_alias);
      EXPECT_EQ(user.listed_name.view(), "") << e.name;
      EXPECT_EQ(user.birth_date_text.view(), "") << e.name;
      EXPECT_EQ(user.birth_date_bytes.view(), std::string(9, '\0')) << e.name;
      EXPECT_EQ(user.level, 0) << e.name;
    }
  }
}

TEST(DecodeUserRecordTest, FieldsComeFromTheirPlaces) {
  for (const EditionPlaces& e : kEditions) {
    Record record(e, 'Q');  // every byte outside the fields is 'Q'
    record.RealName(Nul("JOHN SMITH")).Alias(Nul("Johnny")).BirthDate(Nul("05/12/96")).Level(0x34, 0x12);
    DecodedUser real = record.Decode(false);
    EXPECT_EQ(real.listed_name.view(), "JOHN SMITH") << e.name;
    EXPECT_EQ(real.birth_date_text.view(), "05/12/96") << e.name;
    EXPECT_EQ(real.birth_date_bytes.view(), Nul("05/12/96")) << e.name;
    EXPECT_EQ(real.level, 0x1234) << e.name << ": low byte first";
    DecodedUser alias = record.Decode(true);
    EXPECT_EQ(alias.listed_name.view(), "Johnny") << e.name;
    EXPECT_EQ(alias.birth_date_text.view(), "05/12/96") << e.name;
    EXPECT_EQ(alias.level, 0x1234) << e.name;
  }
}

TEST(DecodeUserRecordTest, FieldsWithoutNulAreTakenToTheirFullWidth) {
  for (const EditionPlaces& e : kEditions) {
    Record record(e, 'Q');
    record.RealName(std::string(e.name_width, 'R')).Alias(std::string(e.alias_width, 'A'));
    record.BirthDate("05/12/1996");  // ten bytes: the tenth lies outside the field
    DecodedUser real = record.Decode(false);
    EXPECT_EQ(real.listed_name.view(), std::string(e.name_width, 'R')) << e.name;
    EXPECT_EQ(real.birth_date_text.view(), "05/12/199") << e.name;
    EXPECT_EQ(real.birth_date_bytes.view(), "05/12/199") << e.name;
    EXPECT_EQ(record.Decode(true).listed_name.view(), std::string(e.alias_width, 'A')) << e.name;
  }
}

TEST(DecodeUserRecordTest, BytesAfterTheFirstNulStayInTheStoredDateOnly) {
  for (const EditionPlaces& e : kEditions) {
    Record record(e, 'Q');
    record.RealName(std::string("ANN\0LEFTOVER", 12)).BirthDate(std::string("05\0" "12/96\0Z", 9));
    DecodedUser user = record.Decode(false);
    EXPECT_EQ(user.listed_name.view(), "ANN") << e.name;
    EXPECT_EQ(user.birth_date_text.view(), "05") << e.name;
    EXPECT_EQ(user.birth_date_bytes.view(), std::string("05\0" "12/96\0Z", 9)) << e.name;
  }
}

TEST(DecodeUserRecordTest, AnAliasOf45CharactersIsDecodedWholeInEdition10) {
  Record record(kEditions[1], 0);
  record.Alias(Nul(std::string(45, 'L')));
  EXPECT_EQ(record.Decode(true).listed_name.size(), 45u);
}

TEST(DecodeUserRecordTest, LevelIsSigned16BitLowByteFirst) {
  const struct {
    unsigned char low, high;
    std::int16_t level;
  } cases[] = {
      {0xFF, 0xFF, -1}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767},
      {0x01, 0x00, 1},  {0x00, 0x01, 256},    {0x0A, 0x00, 10},
  };
  for (const EditionPlaces& e : kEditions) {
    for (const auto& c : cases) {
      Record record(e, 0);
      record.Level(c.low, c.high);
      EXPECT_EQ(record.Decode(false).level, c.level) << e.name << " " << int{c.low} << "," << int{c.high};
    }
  }
}

}  // namespace
