// The screens as a Windows console without escape-sequence processing
// draws them: each row as runs of cells in one console attribute, their
// characters in UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/palette.h"
#include "view/screen.h"

// The console's character attribute for `colours`: the foreground in the
// low four bits and the shown background in the next four. The console
// numbers its colours as the board does (bit 0 blue, 1 green, 2 red, 3
// bright), so a palette number is the attribute's nibble as it stands. A
// console cannot blink: with BackgroundMode::kBlink a blinking character is
// shown steady on its base colour.
//   ConsoleAttribute({15, 1}, kBlink) -> 0x1F;  ConsoleAttribute({15, 8}, kBlink) -> 0x0F
//   ConsoleAttribute({15, 8}, kIce) -> 0x8F
std::uint16_t ConsoleAttribute(Colours colours, BackgroundMode mode);

// Cells side by side in one attribute.
struct ConsoleRun {
  std::uint16_t attribute = 0;
  std::u16string text;  // one unit a cell: the code page 437 glyph
  friend bool operator==(const ConsoleRun&, const ConsoleRun&) = default;
};

// The runs of `row`, left to right: a new run wherever the attribute
// changes (two colour codes that show the same are one run). An empty row
// has none.
//   "a@X1Fbc" -> {0x07, u"a"}, {0x1F, u"bc"}
std::vector<ConsoleRun> ConsoleRuns(const Row& row, BackgroundMode mode);
