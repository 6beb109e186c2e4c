/*
 * Checks the sixteen palette colours by index: the hex value of each and its terminal numbers for
 * foreground and background, then the colours a screen starts with.
 */
#include "view/palette.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct PaletteCase {
  std::uint8_t index;
  std::string_view name;
  std::string_view hex;
  int sgr_foreground;
  int sgr_background;
};

TEST(PaletteTest, GivesEachColoursValueAndTerminalNumbers) {
  // The terminal numbers do not follow the palette order, as red and blue trade places: blue is 1
  // here but 34, and red is 4 but 31. Indexes 8 to 15 use the bright ranges from 90 and 100, and
  // each background is its foreground plus 10.
  const PaletteCase cases[] = {
      {0, "black", "#000000", 30, 40},          {1, "blue", "#0000AA", 34, 44},
      {2, "green", "#00AA00", 32, 42},          {3, "cyan", "#00AAAA", 36, 46},
      {4, "red", "#AA0000", 31, 41},            {5, "magenta", "#AA00AA", 35, 45},
      {6, "brown", "#AA5500", 33, 43},          {7, "light grey", "#AAAAAA", 37, 47},
      {8, "dark grey", "#555555", 90, 100},     {9, "light blue", "#5555FF", 94, 104},
      {10, "light green", "#55FF55", 92, 102},  {11, "light cyan", "#55FFFF", 96, 106},
      {12, "light red", "#FF5555", 91, 101},    {13, "light magenta", "#FF55FF", 95, 105},
      {14, "yellow", "#FFFF55", 93, 103},       {15, "white", "#FFFFFF", 97, 107},
  };
  for (const PaletteCase& c : cases) {
    EXPECT_EQ(PaletteHex(c.index), c.hex) << c.name;
    EXPECT_EQ(SgrForeground(c.index), c.sgr_foreground) << c.name;
    EXPECT_EQ(SgrBackground(c.index), c.sgr_background) << c.name;
  }
}

TEST(PaletteTest, ScreenStartsLightGreyOnBlack) {
  // Index 7 is light grey and index 0 black in the table above.
  EXPECT_EQ(kScreenColours.foreground, 7);
  EXPECT_EQ(kScreenColours.background, 0);
}

}  // namespace
