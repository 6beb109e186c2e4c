/*
 * Tests the user record decoder against both editions' layouts in two stages. The layout constants
 * are first compared with the offsets and widths parsed from the manual page, which is read from
 * the source tree when the test runs. Raw records are then built from those same constants and
 * decoded, so an offset that is wrong in the constants can pass the decoding tests and is left to
 * the page comparison to catch. Both stages loop over one table of editions.
 */
#include "userfile/user_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "userfile/user_record_layout.h"

#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree"
#endif

namespace {

// The two user-file editions, each with the program its manual page names.
struct Edition {
  const char* name;
  const char* program;
  const UserRecordLayout* layout;
};

// The order matters: the decoding cases pick 5.xx as element 0 and 10.0 as element 1, and match a
// case to its edition by the element's address.
const Edition kEditions[] = {
    {"5.xx", "candles5", &kLayout5xx},
    {"10.0", "candles10", &kLayout10},
};

// An edition's layout as the manual page documents it: after ".BR candles5 ,"
// a line "256-byte records:", then each field as ".B real name" followed
// by "offset 0, 31 bytes", up to ".RE".
struct DocumentedLayout {
  std::size_t record_size = 0;
  std::map<std::string, FieldPlace> fields;  // by the page's field name
};

// Returns a value, so it can only use the non-fatal checks; gtest's ASSERT macros need a void
// function. A missing section gives size 0 and no fields, which the caller's own checks then
// reject.
DocumentedLayout ReadDocumentedLayout(const std::string& page, const std::string& program) {
  DocumentedLayout layout;
  std::size_t at = page.find(".BR " + program + " ,\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "the manual page has no layout for " << program;
    return layout;
  }
  std::istringstream lines(page.substr(at));
  std::string line;
  std::getline(lines, line);  // .BR candles5 ,
  std::getline(lines, line);  // 256-byte records:
  // std::stoul reads the leading 256 and stops at the hyphen; it throws if the line does not start
  // with a number. Rebuilding the line from that number then checks the rest of its wording.
  layout.record_size = static_cast<std::size_t>(std::stoul(line));
  EXPECT_EQ(line, std::to_string(layout.record_size) + "-byte records:") << program;
  std::string field;
  // Stopping at ".RE" keeps a later section's fields, which have the same names, from overwriting
  // these in the map.
  while (std::getline(lines, line) && line != ".RE") {
    // The space after ".B" keeps ".BR" lines from being taken as field names.
    if (line.rfind(".B ", 0) == 0) {
      field = line.substr(3);
    } else if (line.rfind("offset ", 0) == 0) {
      std::size_t offset = 0, width = 0;
      char rest[16] = {};
      // "offset 0, 31 bytes" yields 0, 31 and "bytes". The limit of 15 characters leaves room for
      // the NUL in rest.
      EXPECT_EQ(std::sscanf(line.c_str(), "offset %zu, %zu %15s", &offset, &width, rest), 3)
          << line;
      EXPECT_STREQ(rest, "bytes") << line;
      layout.fields[field] = FieldPlace{offset, width};
    }
  }
  return layout;
}

// The layout header's constants are the ones the manual page gives users
// for both editions, so that a wrong constant (or a page that no longer
// says what the programs read) shows.
TEST(UserRecordLayoutTest, ConstantsOfBothEditions) {
  std::ifstream in(std::string(CANDLES_SOURCE_DIR) + "/man/candles5.1", std::ios::binary);
  ASSERT_TRUE(in) << "cannot open man/candles5.1";
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const Edition& e : kEditions) {
    const UserRecordLayout& l = *e.layout;
    DocumentedLayout documented = ReadDocumentedLayout(page, e.program);
    EXPECT_EQ(l.record_size_bytes, documented.record_size) << e.name;
    ASSERT_EQ(documented.fields.size(), 4u) << e.name;
    const struct {
      const char* name;
      const FieldPlace& place;
    } fields[] = {{"real name", l.real_name},
                  {"alias", l.alias},
                  {"birth date", l.birth_date},
                  {"level", l.level}};
    for (const auto& field : fields) {
      // Checked before the lookup because operator[] would insert a place of offset 0 and width 0
      // for a missing name.
      ASSERT_EQ(documented.fields.count(field.name), 1u) << e.name << " " << field.name;
      const FieldPlace& page_place = documented.fields[field.name];
      EXPECT_EQ(field.place.offset, page_place.offset) << e.name << " " << field.name;
      EXPECT_EQ(field.place.width, page_place.width) << e.name << " " << field.name;
    }
    // The decoding tests rely on these two widths: they expect nine stored date bytes and write
    // the level as two.
    EXPECT_EQ(l.birth_date.width, 9u) << e.name;
    EXPECT_EQ(l.level.width, 2u) << e.name;
  }
}

// A record of one edition filled with `fill`, with fields put at the
// layout's offsets.
class Record {
 public:
  Record(const Edition& e, unsigned char fill)
      : layout_(*e.layout), bytes_(layout_.record_size_bytes, fill) {}

  // Copies exactly the given bytes: no NUL is added, an empty string leaves the fill as it is, and
  // text longer than its field runs on into what follows. Nothing checks the end of the record, so
  // offset plus length must stay within it.
  Record& Put(std::size_t offset, const std::string& bytes) {
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return *this;
  }
  Record& RealName(const std::string& text) { return Put(layout_.real_name.offset, text); }
  Record& Alias(const std::string& text) { return Put(layout_.alias.offset, text); }
  Record& BirthDate(const std::string& bytes) { return Put(layout_.birth_date.offset, bytes); }
  Record& Level(unsigned char low, unsigned char high) {
    bytes_[layout_.level.offset] = low;
    bytes_[layout_.level.offset + 1] = high;
    return *this;
  }

  DecodedUser Decode(bool use_alias) const {
    return DecodeUserRecord(layout_, bytes_.data(), use_alias);
  }

 private:
  // Must stay declared before bytes_, whose size is taken from it during construction.
  const UserRecordLayout& layout_;
  std::vector<unsigned char> bytes_;
};

// Appending the literal "\0" would add nothing, since it reads as an empty C string.
std::string Nul(const std::string& text) { return text + std::string(1, '\0'); }

TEST(DecodeUserRecordTest, EachFieldFromItsPlaceUpToItsFirstNulOrItsWidth) {
  const Edition& k5xx = kEditions[0];
  const Edition& k10 = kEditions[1];
  const std::string kNoDate(9, '\0');
  // The literal is split because "\012" would be one octal escape. The explicit length carries the
  // string past its first NUL.
  const std::string kNulInside("05\0" "12/96\0Z", 9);
  const struct {
    const char* what;
    const Edition* only;  // the edition of the case; nullptr: both
    // With 'Q' here, a decoder that reads past a field's end or misses its NUL shows stray Qs in
    // the result.
    unsigned char fill;   // every byte outside the fields put
    std::string real_name, alias, birth_date;  // the bytes put at each field's offset
    bool level_put;                            // 0x34 0x12 at the level's offset
    bool use_alias;
    std::string listed_name, birth_date_text, birth_date_bytes;
    int level;  // -1: not looked at
  } cases[] = {
      {"a zero record, real names", nullptr, 0, "", "", "", false, false, "", "", kNoDate, 0},
      {"a zero record, aliases", nullptr, 0, "", "", "", false, true, "", "", kNoDate, 0},
      {"fields from their places, real names", nullptr, 'Q', Nul("JOHN SMITH"), Nul("Johnny"),
       Nul("05/12/96"), true, false, "JOHN SMITH", "05/12/96", Nul("05/12/96"), 0x1234},
      {"fields from their places, aliases", nullptr, 'Q', Nul("JOHN SMITH"), Nul("Johnny"),
       Nul("05/12/96"), true, true, "Johnny", "05/12/96", Nul("05/12/96"), 0x1234},
      // Ten date bytes: the tenth lies outside the field.
      {"no NUL: the full width, real names", &k5xx, 'Q', std::string(31, 'R'),
       std::string(31, 'A'), "05/12/1996", false, false, std::string(31, 'R'), "05/12/199",
       "05/12/199", -1},
      {"no NUL: the full width, aliases", &k5xx, 'Q', std::string(31, 'R'), std::string(31, 'A'),
       "05/12/1996", false, true, std::string(31, 'A'), "05/12/199", "05/12/199", -1},
      {"no NUL: the full width, real names", &k10, 'Q', std::string(61, 'R'),
       std::string(61, 'A'), "05/12/1996", false, false, std::string(61, 'R'), "05/12/199",
       "05/12/199", -1},
      {"no NUL: the full width, aliases", &k10, 'Q', std::string(61, 'R'), std::string(61, 'A'),
       "05/12/1996", false, true, std::string(61, 'A'), "05/12/199", "05/12/199", -1},
      // Bytes after the first NUL stay in the stored date only.
      {"bytes after the first NUL", nullptr, 'Q', std::string("ANN\0LEFTOVER", 12), "",
       kNulInside, false, false, "ANN", "05", kNulInside, -1},
      {"an alias of 45 characters", &k10, 0, "", Nul(std::string(45, 'L')), "", false, true,
       std::string(45, 'L'), "", kNoDate, 0},
  };
  for (const auto& c : cases) {
    for (const Edition& e : kEditions) {
      if (c.only != nullptr && c.only != &e) continue;
      const std::string what = std::string(e.name) + ", " + c.what;
      Record record(e, c.fill);
      record.RealName(c.real_name).Alias(c.alias).BirthDate(c.birth_date);
      if (c.level_put) record.Level(0x34, 0x12);
      DecodedUser user = record.Decode(c.use_alias);
      EXPECT_EQ(std::string(user.listed_name.view()), c.listed_name) << what;
      EXPECT_EQ(std::string(user.birth_date_text.view()), c.birth_date_text) << what;
      // The stored date keeps all nine bytes, NULs included, where the text above stops at the
      // first NUL.
      EXPECT_EQ(std::string(user.birth_date_bytes.view()), c.birth_date_bytes) << what;
      if (c.level != -1) {
        EXPECT_EQ(user.level, c.level) << what << ": low byte first";
      }
    }
  }
}

// 0x00, 0x80 is 0x8000, so -32768. The pair 0xFF, 0xFF tests only the sign, as it reads the same
// in either order; 0x00, 0x01 tests the order, giving 256 where swapped bytes would give 1.
TEST(DecodeUserRecordTest, LevelIsSigned16BitLowByteFirst) {
  const struct {
    unsigned char low, high;
    std::int16_t level;
  } cases[] = {
      {0xFF, 0xFF, -1}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767},
      {0x01, 0x00, 1},  {0x00, 0x01, 256},    {0x0A, 0x00, 10},
  };
  for (const Edition& e : kEditions) {
    for (const auto& c : cases) {
      Record record(e, 0);
      record.Level(c.low, c.high);
      // The int conversions make the bytes print as numbers; an unsigned char would be streamed as
      // a character.
      EXPECT_EQ(record.Decode(false).level, c.level) << e.name << " " << int{c.low} << "," << int{c.high};
    }
  }
}

}  // namespace
