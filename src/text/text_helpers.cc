/*
 * Builds the small text pieces of bulletin lines; centring and dot leaders both pad through
 * AppendRepeated, whose count may be zero or negative.
 */
#include "text/text_helpers.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kScreenMiddleColumn = 40;
}  // namespace

void AppendRepeated(Text& text, char c, int count) {
  if (count <= 0) return;
  char run[Text::kCapacity];
  // The cap keeps memset inside `run`; Append then drops whatever exceeds the room left.
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(count), Text::kCapacity);
  std::memset(run, c, length);
  text.Append(run, length);
}

Text Plural(std::int16_t count) { return count == 1 ? Text() : Text("s"); }

Text StripZero(const Text& day) {
  // Only one character is kept after the zero, so "012" gives "1" and a lone "0" gives "".
  if (!day.empty() && day.At(1) == '0') return Slice(day, 2, 1);
  return day;
}

Text OrdinalSuffix(std::int16_t day) {
  switch (day) {
    case 1:
    case 21:
    case 31:
      return Text("st");
    case 2:
    case 22:
      return Text("nd");
    case 3:
    case 23:
      return Text("rd");
    default:
      return Text("th");
  }
}

int CentrePad(std::size_t size, std::int16_t hidden) {
  // Size 25 with hidden 8 leaves 21 visible, so pad is 40 - 10 = 30.
  int visible = static_cast<int>(size) - hidden / 2;
  int pad = kScreenMiddleColumn - visible / 2;
  return pad < 1 ? 0 : pad;
}

Text CentreLine(const Text& text, std::int16_t hidden) {
  int pad = CentrePad(text.size(), hidden);
  if (pad == 0) return text;
  Text result;
  AppendRepeated(result, ' ', pad);
  result.Append(text);
  return result;
}

Text DotLeader(const Text& text, const Text& code, char filler, std::int16_t last) {
  Text result = text + code;
  // The code's length is left out.
  AppendRepeated(result, filler, last - static_cast<int>(text.size()) + 1);
  return result;
}
