#include "view/screen.h"

#include <algorithm>
#include <utility>

#include "view/display_code.h"

namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

// The screen being drawn: its rows, the cursor and the current colours.
struct Painter {
  Screen screen;
  std::size_t row = 0;
  std::size_t column = 0;
  Colours colours = kScreenColours;

  bool Untouched() const { return screen.rows.empty() && row == 0 && column == 0; }

  void Put(unsigned char byte) {
    if (screen.rows.size() <= row) screen.rows.resize(row + 1);
    Row& cells = screen.rows[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] = Cell{byte, colours};
    if (++column == kScreenColumns) {
      column = 0;
      ++row;
    }
  }

  // The finished screen: its rows reach down to the cursor's row when a
  // line end left the cursor below the last row written.
  Screen Finish() {
    screen.rows.resize(std::max(screen.rows.size(), row));
    return std::move(screen);
  }
};

}  // namespace

std::vector<Screen> ShowBulletin(std::string_view bulletin) {
  std::vector<Screen> screens;
  Painter painter;
  std::size_t at = 0;
  while (at < bulletin.size()) {
    unsigned char byte = static_cast<unsigned char>(bulletin[at]);
    if (byte == kCarriageReturn) {
      painter.column = 0;
    } else if (byte == kLineFeed) {
      ++painter.row;
    } else if (byte == '@') {
      DisplayCode code = MatchDisplayCode(bulletin.substr(at));
      if (code.kind == CodeKind::kNone) {
        painter.Put(byte);
      } else {
        if (code.kind == CodeKind::kColours) painter.colours = code.colours;
        if (code.kind == CodeKind::kClearScreen && !painter.Untouched()) {
          screens.push_back(painter.Finish());
          painter = Painter{Screen{}, 0, 0, painter.colours};
        }
        at += code.length;
        continue;
      }
    } else {
      painter.Put(byte);
    }
    ++at;
  }
  screens.push_back(painter.Finish());
  return screens;
}
