// The caller's screen after the board has shown a bulletin: rows of 80
// character cells, each holding a code-page-437 byte and its colours.
//
// The bytes are put on the screen as the PC text screen puts them:
//   - every byte but CR and LF takes the cell under the cursor, which then
//     moves right; writing column 80 moves the cursor to column 1 of the next
//     row at once, so a line of exactly 80 characters followed by CR LF
//     leaves an empty row after it;
//   - CR moves the cursor to column 1 of its row, LF one row down in the same
//     column, so CR LF starts the next line; a lone CR lets the next text
//     overwrite the row from its start, a lone LF continues one row lower;
//   - display codes take no cells: "@Xbf" sets the colours for what follows,
//     "@MOREON@" is dropped, and "@CLS@" starts a new screen with the cursor
//     at the top left (the colours stay).
// The screen starts light grey on black. The rows grow downwards without
// limit: the whole bulletin is one tall screen until "@CLS@".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "view/palette.h"

inline constexpr std::size_t kScreenColumns = 80;

// One character cell. Cells that nothing was written to are blanks in the
// screen's starting colours.
struct Cell {
  unsigned char byte = ' ';
  Colours colours = kScreenColours;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A row holds its cells up to the last one written (at most 80); the cells
// after it are blank on black.
using Row = std::vector<Cell>;

// One screenful, from a clear screen to the next "@CLS@" or the end of the
// bulletin: the rows down to the last one that text was written to or that
// a line end moved the cursor past.
struct Screen {
  std::vector<Row> rows;
};

// The screens that showing `bulletin` produces, in order. There is always
// at least one. A "@CLS@" before anything has been put on the current
// screen (at the very start, for example) does not start another one.
// Every byte sequence is valid input.
//   "AB\r\nC" -> one screen, rows "AB" and "C"
//   "@CLS@@MOREON@\r\nX" -> one screen, rows "" and "X"
//   "A\r\n@CLS@B" -> two screens: row "A", then row "B"
std::vector<Screen> ShowBulletin(std::string_view bulletin);
