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
//
// The cursor never moves up, so a row is final once the cursor has left it:
// the painter below keeps only the cursor's row and hands every other row on
// as soon as it is done, which keeps memory flat for a bulletin of any size.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "view/display_code.h"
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

// Where the painter hands the screens on while it draws them: `row` gets each
// row once it is final, top to bottom, and `new_screen` is called where
// "@CLS@" starts the next screen, after the last row of the one before.
struct ScreenSink {
  std::function<void(const Row&)> row;
  std::function<void()> new_screen;
};

// The drawing state between two pieces of a bulletin: the cursor, the
// colours, the cells of the cursor's row and the bytes of a display code
// that has begun but may still be completed by the next piece.
struct ScreenPainter {
  Row row;                // the cursor's row, up to the last cell written
  std::size_t column = 0;  // the cursor's column, 0 to 79
  Colours colours = kScreenColours;
  bool screen_used = false;  // text or a line end has reached the current screen
  char code[kLongestDisplayCode] = {};  // the pending display code so far
  std::size_t code_length = 0;          // bytes in `code`; 0 when none is pending
};

// Draws the next piece of a bulletin and hands the rows it finishes to
// `sink`. The pieces may be cut anywhere, inside a display code too: drawing
// them one after the other hands on the same rows and screens as drawing
// the whole bulletin at once.
void PaintBulletin(ScreenPainter& painter, std::string_view piece, const ScreenSink& sink);

// Ends the bulletin: a display code left incomplete at its end stands as
// text, and the cursor's row goes to `sink` when it holds cells (a row the
// cursor has only moved to is not part of the screen).
void FinishBulletin(ScreenPainter& painter, const ScreenSink& sink);

// The screens that showing `bulletin` produces, in order. There is always
// at least one. A "@CLS@" before anything has been put on the current
// screen (at the very start, for example) does not start another one.
// Every byte sequence is valid input.
//   "AB\r\nC" -> one screen, rows "AB" and "C"
//   "@CLS@@MOREON@\r\nX" -> one screen, rows "" and "X"
//   "A\r\n@CLS@B" -> two screens: row "A", then row "B"
std::vector<Screen> ShowBulletin(std::string_view bulletin);
