/*
 * Thin helpers over the text primitives; FieldText keeps NUL padding and CutAtNul removes it.
 */
#include "support/text_support.h"

#include <string_view>

Order CompareText(const Text& a, const Text& b) { return CompareBytes(a.view(), b.view()); }

Text CharText(char c) {
  Text result;
  result.Append(c);
  return result;
}

Text FieldText(const unsigned char* field, std::size_t width) {
  Text result;
  result.Assign(reinterpret_cast<const char*>(field), width);
  return result;
}

Text CutAtNul(const Text& text) {
  std::size_t nul = text.view().find('\0');
  if (nul == std::string_view::npos) return text;
  // The 0-based index of the NUL equals the number of characters before it: 2 for "AB" followed by
  // NUL.
  return Slice(text, 1, static_cast<std::int16_t>(nul));
}
