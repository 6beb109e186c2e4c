/*
 * Checks texts that have a length limit at the places where they can go wrong: input longer than
 * the capacity, NUL and high bytes, positions outside the text, and numbers at the ends of their
 * range. Text has room for 255 characters, and ShortString takes its maximum as a template
 * argument. Bytes and Repeat build the inputs, and Bytes is the one to use when a NUL has to
 * survive. The larger subjects run as tables whose failure message shows the input, so a new rule
 * usually means a new row.
 */
#include "text/short_string.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_support.h"
#include "unit/unit_support.h"

namespace {

using unit::Bytes;
using unit::Repeat;

// --- assignment and concatenation ------------------------------------------

TEST(ShortStringTest, AssignmentKeepsFirstCharactersOfCapacity) {
  // 30 times 'a' and ten letters make 40 characters, so a capacity of 31 keeps the a's and just
  // the 'B'.
  Text forty = Repeat('a', 30) + "BCDEFGHIJK";  // 40 characters
  ShortString<31> name = forty;
  EXPECT_EQ(name.size(), 31u);
  EXPECT_EQ(name.view(), forty.view().substr(0, 31));

  // The date takes eight of the nine places, so the blank after it is kept as the ninth character.
  ShortString<9> date("05/12/96 and more");
  EXPECT_EQ(date.view(), "05/12/96 ");
}

TEST(ShortStringTest, AssignmentThatFitsCopiesWhole) {
  ShortString<31> name("JOHN SMITH");
  EXPECT_EQ(name.view(), "JOHN SMITH");
  ShortString<31> exact = Repeat('x', 31);
  EXPECT_EQ(exact.size(), 31u);
  ShortString<31> empty("");
  EXPECT_TRUE(empty.empty());
}

TEST(ShortStringTest, ConstructionFromCharPointerAndViewCutsAt255) {
  // The view brings its length with it while the pointer form must find the ending NUL, so both
  // ways are tried with 300 characters.
  std::string long_text(300, 'q');
  Text from_view{std::string_view(long_text)};
  Text from_pointer(long_text.c_str());
  EXPECT_EQ(from_view.size(), 255u);
  EXPECT_EQ(from_pointer.size(), 255u);
}

TEST(ShortStringTest, NulIsAnOrdinaryCharacter) {
  // The length 3 is needed: a std::string made from the bare literal would end at the NUL and hold
  // "A". At counts from 1, so the NUL is At(2).
  Text text = Bytes(std::string("A\0B", 3));
  EXPECT_EQ(text.size(), 3u);
  EXPECT_EQ(text.At(2), '\0');
  Text copy = text;
  EXPECT_EQ(copy.view(), std::string_view("A\0B", 3));
}

TEST(ShortStringTest, ConcatenationCutsAfter255Characters) {
  Text a = Repeat('a', 200);
  Text b = Repeat('b', 200);
  Text joined = a + b;
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined.view(), std::string(200, 'a') + std::string(55, 'b'));
}

TEST(ShortStringTest, ConcatenationChainGivesFirst255OfWholeText) {
  // The sum runs from left to right: 250 + 7 is cut to 255, which loses "gh", and "ijk" then finds
  // no room. The result equals one cut of the whole 260 characters.
  Text chain = Repeat('a', 250) + Text("bcdefgh") + Text("ijk");
  EXPECT_EQ(chain.view(), std::string(250, 'a') + "bcdef");
  // Storing the chain's result then applies the destination's maximum.
  ShortString<9> small = Text("12345") + "6789" + "AB";
  // The chain itself holds all eleven characters, "123456789AB"; the last two go when it is
  // stored.
  EXPECT_EQ(small.view(), "123456789");
}

TEST(ShortStringTest, ConcatenationOfShortTextsIsPlainJoin) {
  EXPECT_EQ((Text("05") + "/" + Text("09")).view(), "05/09");
  EXPECT_EQ((Text() + Text()).size(), 0u);
}

TEST(ShortStringTest, AppendDropsWhatDoesNotFit) {
  ShortString<5> s("abc");
  // Two places are free, so "de" goes in and "fg" is dropped. The text is then full, and appending
  // 'z' changes nothing.
  s.Append("defg", 4);
  EXPECT_EQ(s.view(), "abcde");
  s.Append('z');
  EXPECT_EQ(s.view(), "abcde");
}

TEST(ShortStringTest, EqualityNeedsEqualLengthAndBytes) {
  EXPECT_TRUE(Text("abc") == Text("abc"));
  EXPECT_FALSE(Text("abc") == Text("abcd"));
  EXPECT_FALSE(Text("abc") == Text("abC"));
  // Texts of different capacity can be equal, as the maximum plays no part in the comparison.
  EXPECT_TRUE(ShortString<9>("abc") == Text("abc"));
}

// --- Slice -----------------------------------------------------------------

struct SliceCase {
  const char* text;
  // Positions count from 1. A start below 1 is legal input and is read as 1, with the count left
  // as it is.
  std::int16_t start;
  std::int16_t count;
  const char* result;
};

TEST(SliceTest, Table) {
  // A count of zero or less, or a start past the end, gives an empty text, and a count that runs
  // past the end stops there. For start -5 and count 2 the result is "AB", not what is left after
  // counting up from -5. With start 1 and count 32767 the sum is 32768, which a 16-bit integer
  // cannot hold.
  const SliceCase cases[] = {
      {"ABCDE", 4, 5, "DE"},     {"ABC", 0, 2, "AB"},     {"AB", 3, 1, ""},
      {"ABC", 2, -1, ""},        {"ABCDE", 1, 5, "ABCDE"}, {"ABCDE", 2, 3, "BCD"},
      {"ABCDE", 5, 1, "E"},      {"ABCDE", 6, 1, ""},     {"ABCDE", 2, 0, ""},
      {"ABCDE", -5, 2, "AB"},    {"ABCDE", 1, 32767, "ABCDE"}, {"", 1, 1, ""},
      {"ABCDE", -32768, 3, "ABC"}, {"ABCDE", 32767, 1, ""},
  };
  for (const SliceCase& c : cases) {
    EXPECT_EQ(Slice(Text(c.text), c.start, c.count).view(), c.result)
        << "Slice('" << c.text << "', " << c.start << ", " << c.count << ")";
  }
}

TEST(SliceTest, CopiesNulBytesAndReachesTheLastOf255) {
  // The literal is split because "\012" in one piece would be read as a single octal escape
  // instead of a NUL, '1' and '2'.
  Text text = Bytes(std::string("05\0" "12", 5));
  EXPECT_EQ(Slice(text, 3, 3).view(), std::string_view("\0" "12", 3));
  // 'Z' is character 255, the last there can be; the count of 5 asks for four more that do not
  // exist.
  Text full = Repeat('a', 254) + "Z";
  EXPECT_EQ(Slice(full, 255, 5).view(), "Z");
}

// --- CompareText -----------------------------------------------------------

struct CompareCase {
  // A std::string and not a char pointer, so that a row can hold a NUL.
  std::string a;
  std::string b;
  Order order;
};

TEST(CompareTextTest, Table) {
  // The first differing byte decides, taken as unsigned: 0x80 must come after 'z', though as a
  // signed char it would be negative. When one text is the beginning of the other, the shorter is
  // less, and a NUL at the end counts towards the length.
  const CompareCase cases[] = {
      {"Smith", "Smithson", Order::kLess},
      {"smith", "Smith", Order::kGreater},
      {"", "A", Order::kLess},
      {"", "", Order::kEqual},
      {"Adams", "Adams", Order::kEqual},
      {"Zoe", "adam", Order::kLess},         // upper case before lower case
      {"A B", "AB", Order::kLess},           // a blank before letters
      {" 9", "09", Order::kLess},            // a blank before digits
      {"09", "10", Order::kLess},
      {"21", "09", Order::kGreater},
      {"\x80", "z", Order::kGreater},        // CP437 letters after ASCII
      {"\xFF", "\x7F", Order::kGreater},
      {std::string("A\0", 2), "A", Order::kGreater},
      {std::string("A\0", 2), "A\x01", Order::kLess},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareText(Bytes(c.a), Bytes(c.b)), c.order) << "'" << c.a << "' vs '" << c.b << "'";
    // The reverse comparison gives the mirrored answer.
    Order mirrored = c.order == Order::kLess      ? Order::kGreater
                     : c.order == Order::kGreater ? Order::kLess
                                                  : Order::kEqual;
    EXPECT_EQ(CompareText(Bytes(c.b), Bytes(c.a)), mirrored) << "'" << c.b << "' vs '" << c.a << "'";
  }
}

// --- CharText, FieldText ---------------------------------------------------

TEST(CharTextTest, HoldsOneCharacter) {
  EXPECT_EQ(CharText('x').view(), "x");
  EXPECT_EQ(CharText('\0').size(), 1u);
  // Byte counts from 0, unlike At, and gives the unsigned value, so 0xC4 does not turn negative.
  EXPECT_EQ(CharText('\xC4').Byte(0), 0xC4);
}

TEST(FieldTextTest, TakesAllBytesOfTheFieldNulsIncluded) {
  // The closing 0 belongs to the field: the length passed in decides how much is taken, not a NUL.
  const unsigned char field[9] = {'0', '5', '/', '1', '2', '/', '9', '6', 0};
  Text text = FieldText(field, sizeof field);
  EXPECT_EQ(text.size(), 9u);
  EXPECT_EQ(text.At(9), '\0');
  EXPECT_EQ(text.view().substr(0, 8), "05/12/96");

  const unsigned char leftovers[6] = {'A', 0, 'B', 'C', 0, 'D'};
  EXPECT_EQ(FieldText(leftovers, 6).view(), std::string_view("A\0BC\0D", 6));
  EXPECT_EQ(FieldText(leftovers, 0).size(), 0u);
}

TEST(FieldTextTest, TakesAFieldOf61Bytes) {
  unsigned char field[61];
  // The letters repeat after 26, so the last byte, index 60, is 'A' + 8 = 'I'. At(61) names that
  // same byte.
  for (std::size_t i = 0; i < sizeof field; ++i) field[i] = static_cast<unsigned char>('A' + i % 26);
  Text text = FieldText(field, sizeof field);
  EXPECT_EQ(text.size(), 61u);
  EXPECT_EQ(text.At(61), static_cast<char>('A' + 60 % 26));
}

// --- FormatInt -------------------------------------------------------------

TEST(FormatIntTest, Table) {
  // INT32_MIN needs its own row because its magnitude, 2147483648, does not fit in 32 signed bits
  // and cannot be had by negating the value.
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},           {-5, "-5"},         {7, "7"},
      {10, "10"},         {128000, "128000"}, {32767, "32767"},
      {-32768, "-32768"}, {2147483647, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatInt(c.value).view(), c.text) << c.value;
}

// --- ParseInt --------------------------------------------------------------

struct ParseCase {
  std::string text;
  std::int32_t value;
  // 0 when the text is accepted; otherwise the position, from 1, of the character that stopped the
  // reading, or one past the end when the text ran out.
  std::int16_t error_position;
};

TEST(ParseIntTest, AcceptedTexts) {
  // Leading blanks come first, then one sign, then '$' for hexadecimal. Hexadecimal digits fill a
  // 32-bit pattern that is read as signed, so $FFFFFFFF is -1, while the decimal 4294967295 would
  // be too large. Leading zeros do not count towards the limit.
  const ParseCase cases[] = {
      {"  12", 12, 0},       {"07", 7, 0},           {"$1F", 31, 0},
      {"$1f", 31, 0},        {"$aBc", 0xABC, 0},     {"+7", 7, 0},
      {"-5", -5, 0},         {" -5", -5, 0},         {"-$10", -16, 0},
      {"0", 0, 0},           {"000000000000042", 42, 0},
      {"2147483647", 2147483647, 0},                 {"-2147483648", INT32_MIN, 0},
      {"$7FFFFFFF", 2147483647, 0},                  {"$FFFFFFFF", -1, 0},
      {"$80000000", INT32_MIN, 0},                   {"$00000000FF", 255, 0},
      {"40000", 40000, 0},   {"65536", 65536, 0},
  };
  for (const ParseCase& c : cases) {
    ParsedInt parsed = ParseInt(Bytes(c.text));
    EXPECT_EQ(parsed.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(parsed.error_position, 0) << "'" << c.text << "'";
  }
}

TEST(ParseIntTest, RejectedTextsGiveZeroAndWhereReadingStopped) {
  // An overflow is reported at the digit that causes it. In "99999999999" nine digits still fit
  // and the tenth does not, so the position is 10 although the text has eleven characters.
  const ParseCase cases[] = {
      {"12 ", 0, 3},          // a trailing blank is an error
      {"", 0, 1},             // ran out at once
      {"   ", 0, 4},          // spaces only: one past the end
      {"-", 0, 2},            // ends after the sign
      {"+", 0, 2},
      {"$", 0, 2},            // ends after '$'
      {"-$", 0, 3},
      {"1a", 0, 2},
      {"$1G", 0, 3},
      {"\t5", 0, 1},          // only 0x20 counts as a leading blank
      {"+-5", 0, 2},          // one sign only
      {"1 2", 0, 2},
      {"2147483648", 0, 10},  // one past the largest value
      {"-2147483649", 0, 11},
      {"$100000000", 0, 10},  // more than 32 bits
      {"99999999999", 0, 10},
      {std::string("1\0", 2), 0, 2},
  };
  for (const ParseCase& c : cases) {
    ParsedInt parsed = ParseInt(Bytes(c.text));
    // Digits read before the error are not handed out: "12 " gives 0, not 12.
    EXPECT_EQ(parsed.value, 0) << "'" << c.text << "'";
    EXPECT_EQ(parsed.error_position, c.error_position) << "'" << c.text << "'";
  }
}

// Every hexadecimal digit, alone and after a 1, and the characters next to
// each range of digits ('/' ':' '@' 'G' '`' 'g'), which end the number.
TEST(ParseIntTest, HexDigitsInBothCasesAndTheirNeighbours) {
  const ParseCase cases[] = {
      {"$0", 0, 0},   {"$9", 9, 0},   {"$A", 10, 0},  {"$B", 11, 0},  {"$C", 12, 0},
      {"$D", 13, 0},  {"$E", 14, 0},  {"$F", 15, 0},  {"$a", 10, 0},  {"$b", 11, 0},
      {"$c", 12, 0},  {"$d", 13, 0},  {"$e", 14, 0},  {"$f", 15, 0},  {"$10", 16, 0},
      {"$19", 25, 0}, {"$1A", 26, 0}, {"$1B", 27, 0}, {"$1C", 28, 0}, {"$1D", 29, 0},
      {"$1E", 30, 0}, {"$1F", 31, 0}, {"$1a", 26, 0}, {"$1b", 27, 0}, {"$1c", 28, 0},
      {"$1d", 29, 0}, {"$1e", 30, 0}, {"$1f", 31, 0},
      {"$/", 0, 2},   {"$:", 0, 2},   {"$@", 0, 2},   {"$G", 0, 2},   {"$`", 0, 2},
      {"$g", 0, 2},   {"$1/", 0, 3},  {"$1:", 0, 3},  {"$1@", 0, 3},  {"$1G", 0, 3},
      {"$1`", 0, 3},  {"$1g", 0, 3},
  };
  for (const ParseCase& c : cases) {
    ParsedInt parsed = ParseInt(Bytes(c.text));
    EXPECT_EQ(parsed.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(parsed.error_position, c.error_position) << "'" << c.text << "'";
  }
}

TEST(ParseInt16Test, KeepsTheLow16BitsAsSigned) {
  // The value is parsed in 32 bits and its upper half dropped: 40000 - 65536 = -25536, and
  // 2147483647 is 0x7FFFFFFF, whose low half 0xFFFF is -1. A rejected text gives 0, so a caller
  // cannot tell it from "0" or "65536".
  const struct {
    const char* text;
    std::int16_t value;
  } cases[] = {
      {"40000", -25536}, {"65536", 0},      {"32767", 32767},   {"32768", -32768},
      {"-32768", -32768}, {"-32769", 32767}, {"65535", -1},     {"$FFFF", -1},
      {"$8000", -32768}, {"$1F", 31},       {"10", 10},         {"10 ", 0},
      {"  10", 10},      {"-5", -5},        {"", 0},            {"abc", 0},
      {"2147483647", -1}, {"$12345678", 0x5678},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInt16(Text(c.text)), c.value) << "'" << c.text << "'";
}

// --- UpperChar -------------------------------------------------------------

TEST(UpperCharTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperChar('y'), 'Y');
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('z'), 'Z');
  // The counter is an int because a char cannot reach 256 and the loop would not end. Bytes from
  // 0x80 up must come back unchanged.
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    char expected = (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 0x20) : c;
    EXPECT_EQ(UpperChar(c), expected) << "byte " << byte;
  }
}

}  // namespace
