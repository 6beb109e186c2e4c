// Code page 437 as the PC text screen draws it: every byte value is a
// character, the bytes below 0x20 and 0x7F included. The preview draws
// bulletins with it; the Windows host spells the board's names with its
// upper half (bytes 0x80 to 0xFF).
#pragma once

#include <string>

// The Unicode character the screen shows for `byte`. The control bytes show
// their graphic glyphs (0x01 -> U+263A '☺', 0x1A -> U+2192 '→', 0x7F ->
// U+2302 '⌂'); 0x00 shows as a blank (U+0020). Line ends are the screen's
// business, not this table's: 0x0D maps to '♪' and 0x0A to '◙'.
//   0x41 -> U+0041 'A';  0xC4 -> U+2500 '─';  0x82 -> U+00E9 'é'
char32_t Cp437ToUnicode(unsigned char byte);

// Appends the UTF-8 bytes of `code_point` to `out`.
// REQUIRES: code_point is a Unicode scalar value (not a surrogate, at most
// U+10FFFF).
//   U+0041 -> "A";  U+2500 -> "\xE2\x94\x80"
void AppendUtf8(std::string& out, char32_t code_point);
