/*
 * Cuts, compares, formats and parses short strings, keeping no state between calls. Bad input
 * raises nothing: a slice out of range is empty, and a failed parse carries value 0 with the
 * position where it stopped. ParseInt16 builds on ParseInt and drops that position.
 */
#include "text/short_string.h"

#include <limits>

Text Slice(const Text& s, std::int16_t start, std::int16_t count) {
  if (start < 1) start = 1;
  Text result;
  if (start > static_cast<std::int32_t>(s.size()) || count < 0) return result;
  // Here start lies within the text, so at least one character is left: size 5 and start 4 leave
  // 2.
  std::size_t available = s.size() - static_cast<std::size_t>(start) + 1;
  std::size_t take = static_cast<std::size_t>(count) < available ? static_cast<std::size_t>(count) : available;
  result.Assign(s.data() + start - 1, take);
  return result;
}

Order CompareBytes(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned bytes, then the shorter first.
  int order = a.compare(b);
  if (order == 0) return Order::kEqual;
  return order < 0 ? Order::kLess : Order::kGreater;
}

Text FormatInt(std::int32_t value) {
  // The longest result, "-2147483648", takes 11 characters; digits are filled in from the end
  // backwards.
  char digits[12];
  std::size_t first = sizeof digits;
  // Widened so that the most negative value needs no special case.
  std::int64_t rest = value < 0 ? -static_cast<std::int64_t>(value) : value;
  // The body runs once even for 0, which gives "0".
  do {
    digits[--first] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits[--first] = '-';
  return Text(std::string_view(digits + first, sizeof digits - first));
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ParsedInt ParseFailure(std::size_t index) {
  return ParsedInt{0, static_cast<std::int16_t>(index + 1)};
}

}  // namespace

ParsedInt ParseInt(const Text& text) {
  std::size_t i = 0;
  std::size_t n = text.size();
  while (i < n && text.data()[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text.data()[i] == '+' || text.data()[i] == '-')) {
    negative = text.data()[i] == '-';
    ++i;
  }
  // The '$' comes after the sign, so "-$1F" gives -31.
  bool hex = i < n && text.data()[i] == '$';
  if (hex) ++i;
  // A number needs a digit: "" fails at position 1, "-" at position 2.
  if (i >= n) return ParseFailure(i);

  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    char c = text.data()[i];
    if (hex) {
      int digit = HexDigitValue(c);
      if (digit < 0) return ParseFailure(i);
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
      // Checking after every digit keeps the 64-bit product from overflowing, however long the
      // text is.
      if (magnitude > 0xFFFFFFFFu) return ParseFailure(i);
    } else {
      if (c < '0' || c > '9') return ParseFailure(i);
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
      // The negative range reaches one further: "-2147483648" parses, while "2147483648" fails at
      // position 10.
      std::uint64_t limit = negative ? 2147483648u : 2147483647u;
      if (magnitude > limit) return ParseFailure(i);
    }
  }
  // A hexadecimal number is a 32-bit pattern: $FFFFFFFF is -1.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  // Unsigned negation wraps, so a magnitude of 2147483648 keeps its bits and becomes the lowest
  // value.
  if (negative) bits = 0u - bits;
  return ParsedInt{static_cast<std::int32_t>(bits), 0};
}

std::int16_t ParseInt16(const Text& text) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(ParseInt(text).value));
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }
