// The screens as text for a terminal: UTF-8 with 16-colour SGR sequences.
#pragma once

#include <string>
#include <vector>

#include "view/screen.h"

// One text line for each row, ended by "\n". A row that holds cells starts
// with the full colour sequence of its first cell ("\x1b[0;92;40m": reset,
// then foreground and background, and 5 for a blinking character in
// BackgroundMode::kBlink: "\x1b[0;97;40;5m"), gets another one wherever the
// colours change, and ends with the reset "\x1b[0m" before its "\n"; an
// empty row is a bare "\n". Each line thus stands on its own, as `less -R` shows it, and
// the terminal is back to its own colours at the end. The screens follow
// one another without a mark: a terminal keeps what scrolled by.
//   row "Hi" in light grey on black -> "\x1b[0;37;40mHi\x1b[0m\n"
std::string WriteTerminal(const std::vector<Screen>& screens,
                          BackgroundMode mode = BackgroundMode::kBlink);

// Appends the text line of one row to `out`, as WriteTerminal writes it: the
// whole output is the lines of all rows in order, so rows can be written as
// the painter hands them on.
void AppendTerminalRow(std::string& out, const Row& row,
                       BackgroundMode mode = BackgroundMode::kBlink);

// The same line in UTF-16, as a Windows console that follows escape
// sequences takes it: each cell is one unit, the code page 437 glyph.
//   row "\xC4" in light grey on black -> u"\x1b[0;37;40m\u2500\x1b[0m\n"
void AppendTerminalRow(std::u16string& out, const Row& row,
                       BackgroundMode mode = BackgroundMode::kBlink);
