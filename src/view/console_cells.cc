/*
 * Turns a row into console runs in one pass, extending the last run while the computed attribute
 * stays the same.
 */
#include "view/console_cells.h"

#include "text/cp437.h"

std::uint16_t ConsoleAttribute(Colours colours, BackgroundMode mode) {
  return static_cast<std::uint16_t>((colours.foreground & 0x0F) |
                                    (ShownBackground(colours, mode) & 0x0F) << 4);
}

std::vector<ConsoleRun> ConsoleRuns(const Row& row, BackgroundMode mode) {
  std::vector<ConsoleRun> runs;
  for (const Cell& cell : row) {
    std::uint16_t attribute = ConsoleAttribute(cell.colours, mode);
    // The empty test must come first: back() on an empty vector is undefined.
    if (runs.empty() || runs.back().attribute != attribute) runs.push_back({attribute, u""});
    runs.back().text += static_cast<char16_t>(Cp437ToUnicode(cell.byte));
  }
  return runs;
}
