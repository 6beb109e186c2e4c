// ParseInt and ParseInt16 on any text, checked against a plain reading of
// the same rules: leading blanks, an optional sign, then decimal digits or
// '$' and hexadecimal digits up to the end of the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "require.h"
#include "text/short_string.h"

namespace {

int DigitValue(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  ParsedInt parsed = ParseInt(text);
  std::int16_t low_bits = ParseInt16(text);
  Require(low_bits == static_cast<std::int16_t>(static_cast<std::uint16_t>(parsed.value)));

  std::string_view s = text.view();
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) i = s.size();
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  // Reading goes left to right and stops at the first character that is
  // not a digit, or at the digit that takes the value out of range.
  std::size_t digits_from = i;
  unsigned __int128 magnitude = 0;
  std::size_t stop = s.size();
  for (; i < s.size(); ++i) {
    int digit = DigitValue(static_cast<unsigned char>(s[i]), hex);
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit < 0 ? 0 : digit);
    bool too_big = hex ? magnitude > 0xFFFFFFFFu : magnitude > (negative ? 2147483648u : 2147483647u);
    if (digit < 0 || too_big) {
      stop = i;
      break;
    }
  }
  if (digits_from == s.size() || stop < s.size()) {
    // A sign or '$' with no digit after it stops at the end of the text.
    Require(parsed.value == 0);
    Require(parsed.error_position == static_cast<std::int16_t>(stop + 1));
    return 0;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  Require(parsed.error_position == 0);
  Require(parsed.value == static_cast<std::int32_t>(bits));
  // The decimal text of the value reads back as the value.
  ParsedInt again = ParseInt(FormatInt(parsed.value));
  Require(again.error_position == 0 && again.value == parsed.value);
  return 0;
}
