/*
 * Checks the small text functions used to word and lay out lines: plural and ordinal endings, a
 * dropped leading zero, centring, dot leaders and the cut at a NUL. The layout tests rest on two
 * ideas: some characters, such as colour codes, take no column on the screen, and a result still
 * ends at 255 characters. Expected lines are built from counted blanks or fillers, so a wrong
 * column shows up as a wrong length.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/io_result.h"
#include "support/text_support.h"
#include "unit/unit_support.h"

namespace {

using unit::Bytes;
using unit::Repeat;

TEST(PluralTest, EmptyOnlyForExactlyOne) {
  EXPECT_EQ(Plural(1).view(), "");
  // Zero and negative counts take the "s" as well.
  for (std::int16_t count : {0, 2, -1, 3, 31, 32767, -32768}) {
    EXPECT_EQ(Plural(count).view(), "s") << count;
  }
}

TEST(StripZeroTest, Table) {
  // A leading '0' is replaced by the second character alone, which is why "012" gives "1" and not
  // "12". The function is meant for two-digit input; a leading blank is left as it is.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"07", "7"}, {"00", "0"}, {"10", "10"}, {"7", "7"}, {"012", "1"}, {"31", "31"}, {" 7", " 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripZero(Text(c.in)).view(), c.out) << "'" << c.in << "'";
}

TEST(OrdinalSuffixTest, DaysOfTheMonth) {
  // The null entry at index 0 lets the day be used as the index. 11, 12 and 13 take "th", while
  // 21, 22, 23 and 31 follow their last digit.
  const char* expected[32] = {nullptr, "st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th",
                              "th",    "th", "th", "th", "th", "th", "th", "th", "th", "th", "st",
                              "nd",    "rd", "th", "th", "th", "th", "th", "th", "th", "st"};
  for (std::int16_t day = 1; day <= 31; ++day) {
    EXPECT_EQ(OrdinalSuffix(day).view(), expected[day]) << day;
  }
}

// --- CentreLine ------------------------------------------------------------

struct CentreCase {
  std::size_t length;
  // Only half of this number is taken off the length.
  std::int16_t hidden;
  std::size_t blanks;  // expected blanks in front
};

TEST(CentreLineTest, BlanksInFront) {
  // The blanks are 40 - visible / 2, and none when that is below zero, where visible = length -
  // hidden / 2. For length 80 and hidden 8, visible is 76 and 40 - 38 = 2. Halving before
  // subtracting matters: length 77 gives 40 - 38 = 2, while (80 - 77) / 2 would give 1.
  const CentreCase cases[] = {
      {0, 0, 40},   {1, 0, 40},  {2, 0, 39},  {21, 0, 30}, {76, 0, 2},  {77, 0, 2},
      {78, 0, 1},   {79, 0, 1},  {80, 0, 0},  {81, 0, 0},  {100, 0, 0}, {80, 8, 2},   // rule with a code
      {40, 16, 24}, {41, 16, 24}, {68, 24, 12}, {84, 8, 0}, {87, 16, 1},
      {3, 7, 40},   // 7 div 2 = 3: visible 0
      {0, 8, 42},   // visible -4 div 2 = -2
      {1, 8, 41},   // visible -3 div 2 = -1: the division truncates toward zero
  };
  for (const CentreCase& c : cases) {
    Text text = Repeat('x', c.length);
    Text centred = CentreLine(text, c.hidden);
    EXPECT_EQ(centred.view(), std::string(c.blanks, ' ') + std::string(c.length, 'x'))
        << "length " << c.length << ", K " << c.hidden;
  }
}

TEST(CentreLineTest, ResultIsCutAt255) {
  // 250 characters, K = 440: visible 30, pad 25; 25 blanks + 250 is cut to 255.
  Text text = Repeat('y', 250);
  Text centred = CentreLine(text, 440);
  EXPECT_EQ(centred.size(), 255u);
  EXPECT_EQ(centred.view(), std::string(25, ' ') + std::string(230, 'y'));
}

TEST(CentreLineTest, KeepsTheTextsBytes) {
  Text text = Bytes("\xC4\xC4 May 9th \xC4\xC4");
  // 13 characters: 34 blanks.
  EXPECT_EQ(CentreLine(text, 0).view(), std::string(34, ' ') + "\xC4\xC4 May 9th \xC4\xC4");
}

// --- DotLeader -------------------------------------------------------------

TEST(DotLeaderTest, NameAndDotsFill41Columns) {
  // The last column, 40, counts from 0, so the line is 41 columns wide and "Ann" leaves 38 for
  // dots.
  EXPECT_EQ(DotLeader(Text("Ann"), Text(), '.', 40).view(), "Ann" + std::string(38, '.'));
  EXPECT_EQ(DotLeader(Text(), Text(), '.', 40).view(), std::string(41, '.'));
  Text name31 = Repeat('N', 31);
  EXPECT_EQ(DotLeader(name31, Text(), '.', 40).view(), std::string(31, 'N') + std::string(10, '.'));
  Text name8 = Text("JANE DOE");
  EXPECT_EQ(DotLeader(name8, Text(), '.', 40).view(), "JANE DOE" + std::string(33, '.'));
}

TEST(DotLeaderTest, CodeSitsBetweenTextAndFillersAndTakesNoColumn) {
  EXPECT_EQ(DotLeader(Text("Ann"), Text("@X08"), '.', 40).view(),
            "Ann@X08" + std::string(38, '.'));
  // Columns 0 to 5 make six; the name takes three and the four characters of the code none, so
  // three fillers follow.
  EXPECT_EQ(DotLeader(Text("Ann"), Text("@X08"), '-', 5).view(), "Ann@X08---");
}

TEST(DotLeaderTest, TextPastTheLastColumnGetsNoFillersButTheCode) {
  EXPECT_EQ(DotLeader(Text("ABCDEF"), Text("@X08"), '.', 5).view(), "ABCDEF@X08");
  EXPECT_EQ(DotLeader(Text("ABCDE"), Text(), '.', 5).view(), "ABCDE.");  // column 5 itself
  // With -1 as the last column there is no column to fill.
  EXPECT_EQ(DotLeader(Text("ABC"), Text(), '.', -1).view(), "ABC");
}

TEST(DotLeaderTest, EachStepIsCutAt255) {
  Text text = Repeat('t', 250);
  // Column 300 would call for 51 dots, but 250 + 4 characters leave room for one.
  EXPECT_EQ(DotLeader(text, Text("@X08"), '.', 300).view(), std::string(250, 't') + "@X08.");
}

// --- CutAtNul --------------------------------------------------------------

TEST(CutAtNulTest, Table) {
  const struct {
    // The first NUL ends the text and whatever follows is dropped, such as the L's left over
    // behind "JOHN SMITH". A field filled to its end has no NUL and stays whole.
    std::string in;
    std::string out;
  } cases[] = {
      {std::string("JOHN SMITH\0", 11) + std::string(20, 'L'), "JOHN SMITH"},
      {std::string(31, 'J'), std::string(31, 'J')},
      {std::string("\0ABC", 4), ""},
      {"", ""},
      {std::string("05/12/96\0", 9), "05/12/96"},
      {std::string("A\0B\0C", 5), "A"},
      {"no nul at all", "no nul at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtNul(Bytes(c.in)).view(), c.out) << "'" << c.in << "'";
}

}  // namespace
