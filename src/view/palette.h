// The 16 colours of the PC text screen, numbered as the board's @X codes
// number them: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, then 8 to 15 the bright forms (8 dark grey ... 15 white).
#pragma once

#include <cstdint>
#include <string_view>

// A cell's colours: palette numbers 0 to 15 for the character and for the
// cell behind it. A background of 8 or more is the text screen's bright (or
// blinking) background and is shown as that bright colour.
struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(Colours, Colours) = default;
};

// The colours of a cleared screen: light grey on black.
inline constexpr Colours kScreenColours{7, 0};

// The colour's exact value as CSS writes it.
// REQUIRES: index < 16.
//   PaletteHex(6) -> "#AA5500";  PaletteHex(10) -> "#55FF55"
std::string_view PaletteHex(std::uint8_t index);

// The 16-colour SGR parameter that selects the colour for the characters
// (30 to 37, 90 to 97) or for the cell behind them (40 to 47, 100 to 107).
// The terminal numbers red 1 and blue 4, the screen the other way round.
// REQUIRES: index < 16.
//   SgrForeground(1) -> 34 (blue);  SgrForeground(14) -> 93 (yellow)
//   SgrBackground(4) -> 41 (red);   SgrBackground(8) -> 100 (dark grey)
int SgrForeground(std::uint8_t index);
int SgrBackground(std::uint8_t index);
