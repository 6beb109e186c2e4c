/*
 * Appends painted rows to a caller's string as escape-coded text. WriteTerminal hands each row to
 * AppendTerminalRow, which calls AppendColours only where a cell's colours differ from the cell
 * before.
 */
#include "view/terminal_writer.h"

#include "text/cp437.h"
#include "view/palette.h"

namespace {

void AppendColours(std::string& out, Colours colours, BackgroundMode mode) {
  out += "\x1b[0;";
  out += std::to_string(SgrForeground(colours.foreground));
  out += ';';
  out += std::to_string(SgrBackground(ShownBackground(colours, mode)));
  if (Blinks(colours, mode)) out += ";5";
  out += 'm';
}

}  // namespace

void AppendTerminalRow(std::string& out, const Row& row, BackgroundMode mode) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The i == 0 test comes first, so row[i - 1] is never read before the row's start.
    if (i == 0 || row[i].colours != row[i - 1].colours) AppendColours(out, row[i].colours, mode);
    AppendUtf8(out, Cp437ToUnicode(row[i].byte));
  }
  if (!row.empty()) out += "\x1b[0m";
  out += '\n';
}

std::string WriteTerminal(const std::vector<Screen>& screens, BackgroundMode mode) {
  std::string out;
  for (const Screen& screen : screens) {
    for (const Row& row : screen.rows) AppendTerminalRow(out, row, mode);
  }
  return out;
}
