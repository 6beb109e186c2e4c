#include "view/screen.h"

#include <cstring>

namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

// The cursor leaves its row: the row is final and goes to the sink.
void EndRow(ScreenPainter& painter, const ScreenSink& sink) {
  sink.row(painter.row);
  painter.row.clear();
}

// Writes `byte` into the cell under the cursor and moves the cursor right;
// writing column 80 moves it to the start of the next row at once.
void Put(ScreenPainter& painter, unsigned char byte, const ScreenSink& sink) {
  Row& row = painter.row;
  if (row.size() <= painter.column) row.resize(painter.column + 1);
  row[painter.column] = Cell{byte, painter.colours};
  painter.screen_used = true;
  if (++painter.column == kScreenColumns) {
    painter.column = 0;
    EndRow(painter, sink);
  }
}

void ApplyCode(ScreenPainter& painter, const DisplayCode& code, const ScreenSink& sink) {
  if (code.kind == CodeKind::kColours) painter.colours = code.colours;
  // A clear screen before anything reached the screen starts no other one.
  if (code.kind == CodeKind::kClearScreen && painter.screen_used) {
    if (!painter.row.empty()) EndRow(painter, sink);
    sink.new_screen();
    painter.column = 0;
    painter.screen_used = false;
  }
}

void Step(ScreenPainter& painter, unsigned char byte, const ScreenSink& sink);

// The pending '@' starts no code after all: it is text, and the bytes after
// it are read again, since one of them may start a code of its own.
void ReleaseCode(ScreenPainter& painter, const ScreenSink& sink) {
  char rest[kLongestDisplayCode];
  std::size_t rest_length = painter.code_length - 1;
  std::memcpy(rest, painter.code + 1, rest_length);
  painter.code_length = 0;
  Put(painter, '@', sink);
  for (std::size_t i = 0; i < rest_length; ++i) {
    Step(painter, static_cast<unsigned char>(rest[i]), sink);
  }
}

// Adds `byte` to the pending code: a complete code takes effect, a start of
// one waits for the next byte, anything else is text.
void AddToCode(ScreenPainter& painter, unsigned char byte, const ScreenSink& sink) {
  painter.code[painter.code_length++] = static_cast<char>(byte);
  std::string_view text(painter.code, painter.code_length);
  DisplayCode code = MatchDisplayCode(text);
  if (code.kind != CodeKind::kNone) {
    painter.code_length = 0;
    ApplyCode(painter, code, sink);
  } else if (!MayStartDisplayCode(text)) {
    ReleaseCode(painter, sink);
  }
}

void Step(ScreenPainter& painter, unsigned char byte, const ScreenSink& sink) {
  if (painter.code_length > 0) {
    AddToCode(painter, byte, sink);
  } else if (byte == kCarriageReturn) {
    painter.column = 0;
  } else if (byte == kLineFeed) {
    EndRow(painter, sink);
    painter.screen_used = true;
  } else if (byte == '@') {
    painter.code[0] = '@';
    painter.code_length = 1;
  } else {
    Put(painter, byte, sink);
  }
}

}  // namespace

void PaintBulletin(ScreenPainter& painter, std::string_view piece, const ScreenSink& sink) {
  for (char c : piece) Step(painter, static_cast<unsigned char>(c), sink);
}

void FinishBulletin(ScreenPainter& painter, const ScreenSink& sink) {
  // Releasing a code may leave the start of another one pending ("@@X0").
  while (painter.code_length > 0) ReleaseCode(painter, sink);
  if (!painter.row.empty()) EndRow(painter, sink);
}

std::vector<Screen> ShowBulletin(std::string_view bulletin) {
  std::vector<Screen> screens(1);
  ScreenSink sink{[&screens](const Row& row) { screens.back().rows.push_back(row); },
                  [&screens] { screens.emplace_back(); }};
  ScreenPainter painter;
  PaintBulletin(painter, bulletin, sink);
  FinishBulletin(painter, sink);
  return screens;
}
