#include "view/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The UTF-16 units of UTF-8 text (scalar values of the Basic Multilingual
// Plane only, as code page 437 has).
std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (int k = 1; k < length; ++k) {
      value = value << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += static_cast<char16_t>(value);
    i += length;
  }
  return out;
}

struct TerminalCase {
  std::string bulletin;
  std::string expected;
};

TEST(TerminalWriterTest, WritesRowsWithTheirColours) {
  const TerminalCase cases[] = {
      {"", ""},
      {"Hi\r\n", "\x1b[0;37;40mHi\x1b[0m\n"},
      {"\r\n\r\nA", "\n\n\x1b[0;37;40mA\x1b[0m\n"},
      // Colour changes inside a row; the next row starts with its colours.
      {"a@X0Bbc@X1Fd\r\ne",
       "\x1b[0;37;40ma\x1b[0;96;40mbc\x1b[0;97;44md\x1b[0m\n\x1b[0;97;44me\x1b[0m\n"},
      // A code that changes nothing adds no sequence.
      {"a@X07b", "\x1b[0;37;40mab\x1b[0m\n"},
      // Backgrounds 8 to F: the character blinks on the base colour.
      {"@X8E*@XC0*", "\x1b[0;93;40;5m*\x1b[0;30;41;5m*\x1b[0m\n"},
      {"@X8F*@X0F*", "\x1b[0;97;40;5m*\x1b[0;97;40m*\x1b[0m\n"},
      // Code page 437 as UTF-8; NUL as a blank.
      {std::string("\xC4\x01\0\x82", 4), "\x1b[0;37;40m\xE2\x94\x80\xE2\x98\xBA \xC3\xA9\x1b[0m\n"},
      // Cells a lone LF skipped are blanks in the screen's colours.
      {"@X0Ca\nb", "\x1b[0;91;40ma\x1b[0m\n\x1b[0;37;40m \x1b[0;91;40mb\x1b[0m\n"},
      // Screens follow one another; the codes leave no trace.
      {"@CLS@@MOREON@A\r\n@CLS@B\r\n", "\x1b[0;37;40mA\x1b[0m\n\x1b[0;37;40mB\x1b[0m\n"},
      // Markup characters are ordinary text here.
      {"<&>", "\x1b[0;37;40m<&>\x1b[0m\n"},
  };
  for (const TerminalCase& c : cases) {
    EXPECT_EQ(WriteTerminal(ShowBulletin(c.bulletin)), c.expected) << c.bulletin;
  }
}

// In iCE colour the same codes give bright backgrounds that do not blink;
// backgrounds 0 to 7 are the same in either mode.
TEST(TerminalWriterTest, IceColourShowsBrightBackgrounds) {
  const TerminalCase cases[] = {
      {"@X8E*@XC0*", "\x1b[0;93;100m*\x1b[0;30;101m*\x1b[0m\n"},
      {"@X8F*@X0F*", "\x1b[0;97;100m*\x1b[0;97;40m*\x1b[0m\n"},
      {"a@X1Fb", "\x1b[0;37;40ma\x1b[0;97;44mb\x1b[0m\n"},
  };
  for (const TerminalCase& c : cases) {
    EXPECT_EQ(WriteTerminal(ShowBulletin(c.bulletin), BackgroundMode::kIce), c.expected)
        << c.bulletin;
  }
}

// The console's UTF-16 line is the terminal's UTF-8 line, unit for
// character: the same sequences, the same glyphs, for every byte.
TEST(TerminalWriterTest, Utf16LinesAreTheUtf8LinesInUnits) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') every_byte += static_cast<char>(byte);
  }
  const std::string bulletins[] = {
      "", "Hi\r\n", "\r\n\r\nA", "a@X0Bbc@X1Fd\r\ne", "@X8E*@XC0*", "@X0Ca\nb",
      "@CLS@@MOREON@\xC9\xCD\xBB\r\n@CLS@\xB0\xB1\xB2\xDB", every_byte,
  };
  for (BackgroundMode mode : {BackgroundMode::kBlink, BackgroundMode::kIce}) {
    for (const std::string& bulletin : bulletins) {
      std::string utf8;
      std::u16string utf16;
      for (const Screen& screen : ShowBulletin(bulletin)) {
        for (const Row& row : screen.rows) {
          AppendTerminalRow(utf8, row, mode);
          AppendTerminalRow(utf16, row, mode);
        }
      }
      EXPECT_EQ(utf16, Utf8ToUtf16(utf8)) << bulletin;
    }
  }
  std::u16string box;
  AppendTerminalRow(box, ShowBulletin("\xC4@X1E\xB3").at(0).rows.at(0));
  EXPECT_EQ(box, u"\x1b[0;37;40m\u2500\x1b[0;93;44m\u2502\x1b[0m\n");
}

}  // namespace
