/*
 * Tests two questions asked about the start of a text: whether a complete display code stands
 * there, and whether more bytes could still turn the text into one. MatchDisplayCode answers the
 * first with a kind, a length and colours, and MayStartDisplayCode answers the second. The last
 * test ties them together: each proper start of a code may become one but does not match yet.
 */
#include "view/display_code.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct CodeCase {
  std::string_view text;
  CodeKind kind;
  // Counts the bytes of the code alone, without any text after it: 4 for "@X0Bname". It is 0 when
  // there is no code.
  std::size_t length;
  int foreground;  // for kColours
  int background;
};

TEST(DisplayCodeTest, RecognisesTheBoardsCodes) {
  // The columns give the foreground first, the reverse of the order in the code: "@X47" has
  // background 4 and foreground 7, so its row ends in 7, 4.
  const CodeCase cases[] = {
      // Colours: background digit, then foreground digit.
      {"@X0A", CodeKind::kColours, 4, 10, 0},
      {"@X0Bname", CodeKind::kColours, 4, 11, 0},
      {"@X1F", CodeKind::kColours, 4, 15, 1},
      {"@XF0", CodeKind::kColours, 4, 0, 15},
      {"@X47", CodeKind::kColours, 4, 7, 4},
      {"@X8E", CodeKind::kColours, 4, 14, 8},
      {"@X00", CodeKind::kColours, 4, 0, 0},
      // Either letter case.
      {"@x0a", CodeKind::kColours, 4, 10, 0},
      {"@Xab", CodeKind::kColours, 4, 11, 10},
      {"@CLS@", CodeKind::kClearScreen, 5, 0, 0},
      {"@CLS@@MOREON@", CodeKind::kClearScreen, 5, 0, 0},
      {"@cls@", CodeKind::kClearScreen, 5, 0, 0},
      {"@MOREON@", CodeKind::kMoreOn, 8, 0, 0},
      {"@MoreOn@ text", CodeKind::kMoreOn, 8, 0, 0},
      // Not codes: lone, cut short or malformed, other names, not at the start.
      {"@", CodeKind::kNone, 0, 0, 0},
      {"@X", CodeKind::kNone, 0, 0, 0},
      {"@X0", CodeKind::kNone, 0, 0, 0},
      {"@XG1", CodeKind::kNone, 0, 0, 0},
      {"@X1G", CodeKind::kNone, 0, 0, 0},
      {"@X 1A", CodeKind::kNone, 0, 0, 0},
      {"@Y0A", CodeKind::kNone, 0, 0, 0},
      {"@CLS", CodeKind::kNone, 0, 0, 0},
      {"@CLS!", CodeKind::kNone, 0, 0, 0},
      {"@MOREON", CodeKind::kNone, 0, 0, 0},
      {"@MOREOFF@", CodeKind::kNone, 0, 0, 0},
      {"@BOARD@", CodeKind::kNone, 0, 0, 0},
      {"@@X0A", CodeKind::kNone, 0, 0, 0},
      {"X0A", CodeKind::kNone, 0, 0, 0},
      {"", CodeKind::kNone, 0, 0, 0},
  };
  for (const CodeCase& c : cases) {
    DisplayCode code = MatchDisplayCode(c.text);
    EXPECT_EQ(code.kind, c.kind) << c.text;
    EXPECT_EQ(code.length, c.length) << c.text;
    // The colours are compared for colour codes only; the zeros in the other rows are there just
    // to fill the columns.
    if (c.kind == CodeKind::kColours) {
      EXPECT_EQ(code.colours.foreground, c.foreground) << c.text;
      EXPECT_EQ(code.colours.background, c.background) << c.text;
    }
  }
}

struct PrefixCase {
  std::string_view text;
  bool may_start;
};

TEST(DisplayCodeTest, TellsWhichTextsMoreBytesCouldMakeACode) {
  // True needs at least the '@' and an unfinished code. "@X0AB" is false because its first four
  // bytes are already a complete code, and the empty text is false although a code could follow
  // it.
  const PrefixCase cases[] = {
      {"@", true},        {"@X", true},       {"@x", true},         {"@X0", true},
      {"@xf", true},      {"@C", true},       {"@cL", true},        {"@CLS", true},
      {"@M", true},       {"@more", true},    {"@MOREON", true},
      // Complete codes need no more bytes.
      {"@X0A", false},    {"@CLS@", false},   {"@MOREON@", false},
      // No code starts like these.
      {"", false},        {"X", false},       {"@@", false},        {"@XG", false},
      {"@X 1", false},    {"@Y", false},      {"@CLS!", false},     {"@MOREOFF", false},
      {"@X0AB", false},   {"@BOARD", false},  {"A@", false},
  };
  for (const PrefixCase& c : cases) EXPECT_EQ(MayStartDisplayCode(c.text), c.may_start) << c.text;
}

TEST(DisplayCodeTest, EveryCodeIsRecognisedOnlyWhenComplete) {
  // Given each code, when it is cut short by one byte or more, then the
  // start may still become a code but is none yet.
  for (std::string_view code : {"@X0A", "@xF7", "@CLS@", "@cls@", "@MOREON@", "@MoReOn@"}) {
    // A code longer than this constant would break its meaning as an upper limit. "@MOREON@"
    // requires it to be at least 8.
    EXPECT_LE(code.size(), kLongestDisplayCode) << code;
    EXPECT_EQ(MatchDisplayCode(code).length, code.size()) << code;
    // Starts at 1 because the empty text counts as no start of a code, and ends one byte short of
    // the whole: "@X0A" is tried as "@", "@X" and "@X0".
    for (std::size_t length = 1; length < code.size(); ++length) {
      std::string_view start = code.substr(0, length);
      EXPECT_TRUE(MayStartDisplayCode(start)) << start;
      EXPECT_EQ(MatchDisplayCode(start).kind, CodeKind::kNone) << start;
    }
  }
}

}  // namespace
