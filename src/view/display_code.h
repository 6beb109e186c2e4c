// The board's display codes inside bulletin text:
//   @Xbf      colours: b the background, f the foreground, hexadecimal digits
//   @CLS@     clear the screen
//   @MOREON@  the board's page prompt on (has no effect on the picture)
// The letters of a code may be in either case ("@x0a", "@cls@"). Any other
// text that starts with '@' is ordinary text.
#pragma once

#include <cstddef>
#include <string_view>

#include "view/palette.h"

enum class CodeKind { kNone, kColours, kClearScreen, kMoreOn };

// The most bytes a display code takes ("@MOREON@"), and so the most bytes
// MatchDisplayCode looks at.
inline constexpr std::size_t kLongestDisplayCode = 8;

// A code found at the start of a text: its kind, how many bytes it takes
// (0 for kNone) and, for kColours, the colours it sets.
struct DisplayCode {
  CodeKind kind = CodeKind::kNone;
  std::size_t length = 0;
  Colours colours;
};

// The display code that `text` starts with, or kind kNone when it starts
// with none (a lone or malformed "@X" included).
//   "@X0Ahello" -> {kColours, 4, {10, 0}};  "@CLS@@MOREON@" -> {kClearScreen, 5}
//   "@XG1" -> {kNone, 0};  "@X1" -> {kNone, 0};  "@BOARD@" -> {kNone, 0}
DisplayCode MatchDisplayCode(std::string_view text);

// True when `text` is the start of a display code that more bytes could
// complete: shorter than the code and matching it so far (in either case).
// A complete code and any text that no code starts with give false.
//   "@" -> true;  "@x0" -> true;  "@MORE" -> true;  "@CLS@" -> false
//   "@XG" -> false;  "@B" -> false;  "" -> false
bool MayStartDisplayCode(std::string_view text);
