/*
 * Checks the mapping of CP437 bytes to Unicode, then the encoding of code points as UTF-8. Chosen
 * samples and the complete run of control-byte glyphs fix the exact characters. A sweep over all
 * 256 bytes adds the general rules, that no result is a control character and that a character is
 * not shared beyond one known pair.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Cp437Case {
  unsigned char byte;
  char32_t expected;
};

TEST(Cp437Test, MapsEachRegionOfTheTable) {
  const Cp437Case cases[] = {
      {0x00, U' '},  {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x08, U'◘'}, {0x09, U'○'},
      {0x0A, U'◙'},  {0x0D, U'♪'}, {0x0F, U'☼'}, {0x10, U'►'}, {0x14, U'¶'}, {0x15, U'§'},
      {0x1A, U'→'},  {0x1B, U'←'}, {0x1C, U'∟'}, {0x1F, U'▼'}, {0x20, U' '}, {0x40, U'@'},
      {0x41, U'A'},  {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0x8E, U'Ä'},
      {0x9B, U'¢'},  {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA8, U'¿'}, {0xA9, U'⌐'}, {0xAF, U'»'},
      {0xB0, U'░'},  {0xB3, U'│'}, {0xBA, U'║'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xC4, U'─'},
      {0xC5, U'┼'},  {0xCD, U'═'}, {0xCE, U'╬'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'},
      {0xDF, U'▀'},  {0xE0, U'α'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xEC, U'∞'},
      {0xF0, U'≡'},  {0xF8, U'°'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFB, U'√'}, {0xFC, U'ⁿ'},
      {0xFD, U'²'},  {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Cp437Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.expected) << "byte 0x" << std::hex << int{c.byte};
  }
}

TEST(Cp437Test, ControlBytesShowTheScreensGlyphsInOrder) {
  const std::u32string glyphs = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  // Byte 0x01 is compared with glyphs[0] and byte 0x1F with glyphs[30], so a string of any other
  // length would shift the pairs or be read past its end.
  ASSERT_EQ(glyphs.size(), 31u);
  for (unsigned byte = 0x01; byte < 0x20; ++byte) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<unsigned char>(byte)), glyphs[byte - 1])
        << "byte 0x" << std::hex << byte;
  }
}

TEST(Cp437Test, EveryByteIsAVisibleCharacterOfItsOwn) {
  // Given the whole table, when each byte is looked up, then no byte maps to
  // a control character and only 0x00 shares its character (with 0x20).
  std::map<char32_t, unsigned> first_byte;
  for (unsigned byte = 0; byte < 256; ++byte) {
    char32_t c = Cp437ToUnicode(static_cast<unsigned char>(byte));
    // The second range covers DEL and the control characters from U+0080 to U+009F. The no-break
    // space of byte 0xFF, U+00A0, lies just outside it.
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte 0x" << std::hex << byte;
    // emplace keeps an existing entry and returns it, so on a clash it->second is the earlier,
    // lower byte: 0x00 when byte 0x20 arrives.
    auto [it, inserted] = first_byte.emplace(c, byte);
    if (!inserted) {
      EXPECT_TRUE(it->second == 0x00 && byte == 0x20)
          << "bytes 0x" << std::hex << it->second << " and 0x" << byte << " share a character";
    }
  }
  // 256 bytes less the one that shares its character leave 255 entries.
  EXPECT_EQ(first_byte.size(), 255u);
}

struct Utf8Case {
  char32_t code_point;
  std::string expected;
};

TEST(Cp437Test, AppendsUtf8OfEachLength) {
  // The cases sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
  // and 0x10000.
  const Utf8Case cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'é', "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'─', "\xE2\x94\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Utf8Case& c : cases) {
    // The leading "x" shows that the bytes are appended and the earlier text is kept.
    std::string out = "x";
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.expected) << "U+" << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
