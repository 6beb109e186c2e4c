#include "view/console_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The attribute's bits as the console defines them: blue, green, red and
// bright for the character, the same four bits higher for the background.
constexpr std::uint16_t kBlue = 0x1, kGreen = 0x2, kRed = 0x4, kBright = 0x8;
constexpr std::uint16_t Back(std::uint16_t bits) { return static_cast<std::uint16_t>(bits << 4); }

TEST(ConsoleCellsTest, AttributesAreTheConsolesColourBits) {
  struct Case {
    Colours colours;
    BackgroundMode mode;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {{7, 0}, BackgroundMode::kBlink, kRed | kGreen | kBlue},
      {{1, 0}, BackgroundMode::kBlink, kBlue},
      {{4, 0}, BackgroundMode::kBlink, kRed},
      {{6, 0}, BackgroundMode::kBlink, kRed | kGreen},
      {{10, 0}, BackgroundMode::kBlink, kBright | kGreen},
      {{15, 1}, BackgroundMode::kBlink, kBright | kRed | kGreen | kBlue | Back(kBlue)},
      {{0, 4}, BackgroundMode::kBlink, Back(kRed)},
      {{14, 3}, BackgroundMode::kIce, kBright | kRed | kGreen | Back(kGreen | kBlue)},
      // Backgrounds 8 to 15: the base colour (the console cannot blink), or
      // the bright colour in iCE mode.
      {{15, 8}, BackgroundMode::kBlink, kBright | kRed | kGreen | kBlue},
      {{0, 12}, BackgroundMode::kBlink, Back(kRed)},
      {{15, 8}, BackgroundMode::kIce, kBright | kRed | kGreen | kBlue | Back(kBright)},
      {{0, 12}, BackgroundMode::kIce, Back(kBright | kRed)},
      {{9, 15}, BackgroundMode::kIce, kBright | kBlue | Back(kBright | kRed | kGreen | kBlue)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleAttribute(c.colours, c.mode), c.expected)
        << int(c.colours.foreground) << "/" << int(c.colours.background);
  }
}

TEST(ConsoleCellsTest, RowsAreRunsOfOneAttribute) {
  struct Case {
    std::string bulletin;  // its first row is taken
    BackgroundMode mode;
    std::vector<ConsoleRun> expected;
  };
  const Case cases[] = {
      {"\r\nX", BackgroundMode::kBlink, {}},
      {"Hi", BackgroundMode::kBlink, {{0x07, u"Hi"}}},
      {"a@X1Fbc@X0Ad", BackgroundMode::kBlink, {{0x07, u"a"}, {0x1F, u"bc"}, {0x0A, u"d"}}},
      // Code page 437 glyphs, one unit a cell; NUL is a blank.
      {std::string("\xC9\xCD\xBB\x01\0\x82", 6), BackgroundMode::kBlink,
       {{0x07, u"\u2554\u2550\u2557\u263A \u00E9"}}},
      // Colours that show the same are one run; in iCE mode they differ.
      {"@X0Fa@X8Fb", BackgroundMode::kBlink, {{0x0F, u"ab"}}},
      {"@X0Fa@X8Fb", BackgroundMode::kIce, {{0x0F, u"a"}, {0x8F, u"b"}}},
      // Text after a lone CR takes the cells and colours it overwrites.
      {"ab\r@X4EA", BackgroundMode::kBlink, {{0x4E, u"A"}, {0x07, u"b"}}},
  };
  for (const Case& c : cases) {
    std::vector<Screen> screens = ShowBulletin(c.bulletin);
    ASSERT_FALSE(screens[0].rows.empty()) << c.bulletin;
    EXPECT_EQ(ConsoleRuns(screens[0].rows[0], c.mode), c.expected) << c.bulletin;
  }
}

}  // namespace
