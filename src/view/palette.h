// The 16 colours of the PC text screen, numbered as the board's @X codes
// number them: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, then 8 to 15 the bright forms (8 dark grey ... 15 white).
#pragma once

#include <cstdint>
#include <string_view>

// A cell's colours: palette numbers 0 to 15 for the character and for the
// cell behind it, as the @X code gave them. A background of 8 or more is,
// on the board's screen, the character blinking on the background's base
// colour (8 to 15 less 8); a screen in "iCE colour" mode shows it as the
// bright background instead (see BackgroundMode).
struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(Colours, Colours) = default;
};

// The colours of a cleared screen: light grey on black.
inline constexpr Colours kScreenColours{7, 0};

// How a background of 8 or more is shown.
enum class BackgroundMode {
  kBlink,  // the character blinks on the base colour: @X8F is blinking white on black
  kIce,    // the bright background: @X8F is white on dark grey
};

// The background colour shown behind a cell (0 to 15) and whether its
// character blinks, in `mode`.
//   ShownBackground({15, 8}, kBlink) -> 0;  ShownBackground({15, 8}, kIce) -> 8
std::uint8_t ShownBackground(Colours colours, BackgroundMode mode);
bool Blinks(Colours colours, BackgroundMode mode);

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
