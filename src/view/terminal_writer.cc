/*
 * Turns rows of cells into coloured text lines through one template shared by UTF-8 and UTF-16
 * output, where overloads on the string type pick the glyph encoding. Nothing is kept between
 * rows, so lines can be made one at a time.
 */
#include "view/terminal_writer.h"

#include "text/cp437.h"
#include "view/palette.h"

namespace {

// The sequences are ASCII: the same characters in either string.
template <typename String>
void AppendAscii(String& out, std::string_view text) {
  for (char c : text) out += static_cast<typename String::value_type>(c);
}

template <typename String>
void AppendColours(String& out, Colours colours, BackgroundMode mode) {
  // The leading 0 clears blinking, which no later parameter turns off: {12, 9} in kBlink gives
  // "0;91;44;5", and the next colours would blink too without it.
  std::string sequence = "\x1b[0;";
  sequence += std::to_string(SgrForeground(colours.foreground));
  sequence += ';';
  sequence += std::to_string(SgrBackground(ShownBackground(colours, mode)));
  if (Blinks(colours, mode)) sequence += ";5";
  sequence += 'm';
  AppendAscii(out, sequence);
}

void AppendGlyph(std::string& out, unsigned char byte) { AppendUtf8(out, Cp437ToUnicode(byte)); }

// Every glyph of code page 437 is a single UTF-16 unit.
void AppendGlyph(std::u16string& out, unsigned char byte) {
  out += static_cast<char16_t>(Cp437ToUnicode(byte));
}

template <typename String>
void AppendRow(String& out, const Row& row, BackgroundMode mode) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Testing i == 0 first keeps row[i - 1] inside the row.
    if (i == 0 || row[i].colours != row[i - 1].colours) AppendColours(out, row[i].colours, mode);
    AppendGlyph(out, row[i].byte);
  }
  // Resetting before the newline keeps the last background from filling a line scrolled in.
  if (!row.empty()) AppendAscii(out, "\x1b[0m");
  out += '\n';
}

}  // namespace

void AppendTerminalRow(std::string& out, const Row& row, BackgroundMode mode) {
  AppendRow(out, row, mode);
}

void AppendTerminalRow(std::u16string& out, const Row& row, BackgroundMode mode) {
  AppendRow(out, row, mode);
}

std::string WriteTerminal(const std::vector<Screen>& screens, BackgroundMode mode) {
  std::string out;
  for (const Screen& screen : screens) {
    for (const Row& row : screen.rows) AppendTerminalRow(out, row, mode);
  }
  return out;
}
