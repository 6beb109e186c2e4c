#include "view/display_code.h"

#include "text/short_string.h"

namespace {

// The value of a hexadecimal digit in either case, or -1 for any other byte.
int HexValue(char c) {
  char upper = UpperChar(c);
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// True when `text` starts with `word` (upper case), ignoring ASCII case.
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (UpperChar(text[i]) != word[i]) return false;
  }
  return true;
}

// True when `text` is shorter than `word` (upper case) and is its start,
// ignoring ASCII case.
bool IsStartOfWord(std::string_view text, std::string_view word) {
  return text.size() < word.size() && StartsWithWord(text, word.substr(0, text.size()));
}

}  // namespace

DisplayCode MatchDisplayCode(std::string_view text) {
  if (StartsWithWord(text, "@CLS@")) return {CodeKind::kClearScreen, 5, {}};
  if (StartsWithWord(text, "@MOREON@")) return {CodeKind::kMoreOn, 8, {}};
  if (StartsWithWord(text, "@X") && text.size() >= 4) {
    int background = HexValue(text[2]);
    int foreground = HexValue(text[3]);
    if (background >= 0 && foreground >= 0) {
      Colours colours{static_cast<std::uint8_t>(foreground),
                      static_cast<std::uint8_t>(background)};
      return {CodeKind::kColours, 4, colours};
    }
  }
  return {};
}

bool MayStartDisplayCode(std::string_view text) {
  if (text.empty()) return false;
  // A lone "@" is the start of every code.
  if (IsStartOfWord(text, "@CLS@") || IsStartOfWord(text, "@MOREON@")) return true;
  // "@X", or "@X" and the background digit: the foreground digit is to come.
  if (text.size() != 2 && text.size() != 3) return false;
  return StartsWithWord(text, "@X") && (text.size() == 2 || HexValue(text[2]) >= 0);
}
