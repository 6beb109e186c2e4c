// The screens as a classic ANSI file, as other board programs, ANSI editors
// and art galleries read one: code page 437 bytes, CR LF line ends, the
// colour sequences of the DOS console driver, and a SAUCE record at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "view/screen.h"

// The colours are those of the DOS console, SGR parameters from this set only:
//   0       reset to light grey on black, bright and blink off
//   1       bright foreground (colours 8 to 15)
//   5       blink; in iCE colour the bright background (8 to 15)
//   30-37   foreground, 40-47 background
// (no 90-107, which those readers do not know). A background of 8 to 15 is
// always written as its base colour with 5: the console's screen blinks the
// character, an iCE reader shows the bright background. `mode` only decides
// which of the two the SAUCE record asks for.
//
// The first character's colours start with a reset, so that the file shows
// the same after any other text. Each later change of colours is the
// shortest sequence that gets from the colours set so far to the cell's:
// only the parameters that differ, or a reset and the parameters the cell
// needs where bright or blink must go off (or where that is shorter). After
// the last row a reset follows if the colours are not light grey on black
// by then, so that what is shown next is not coloured; nothing else follows.
//
// Each row is its cells, written as bytes, and CR LF; a row of all 80 cells
// has no CR LF, as the cursor is on the next row already after its last
// cell. Bytes that ANSI readers act on instead of showing (NUL, BEL, BS,
// TAB, FF, SUB, ESC) are written as blanks in the cell's colours. "@CLS@"
// leaves no trace: the screens follow one another, as in the terminal.
//
// The SAUCE record follows the text: the end-of-file byte 0x1A, then 128
// bytes: "SAUCE" "00"; title, author, group and date left blank (spaces);
// the file size before the 0x1A (0 when it exceeds 32 bits); data type 1
// (character) and file type 1 (ANSI); 80 columns; the number of rows (0 when
// it exceeds 16 bits); no comment lines; flags with bit 0 (no blink: the
// iCE colours) set in BackgroundMode::kIce; the font name "IBM VGA".

// The colours as the reader has them after the sequences so far.
struct AnsAttributes {
  bool bright = false;
  bool blink = false;
  std::uint8_t foreground = 7;  // 0 to 7, the screen's numbering
  std::uint8_t background = 0;  // 0 to 7
  friend bool operator==(AnsAttributes, AnsAttributes) = default;
};

// A file being written: what has been set and how much has been written.
struct AnsFile {
  BackgroundMode mode = BackgroundMode::kBlink;
  bool started = false;     // a colour sequence has been written
  AnsAttributes attributes;  // what it set, when started
  std::uint64_t bytes = 0;  // written before the SAUCE record
  std::uint64_t rows = 0;
};

inline constexpr std::size_t kSauceRecordBytes = 128;

// The whole file for `screens`.
//   one screen with row "Hi" in light grey on black ->
//   "\x1b[0mHi\r\n" "\x1a" "SAUCE00..." (128 bytes)
//   row "@X0AHi" -> "\x1b[0;1;32mHi\r\n\x1b[0m" "\x1a" "SAUCE00..."
std::string WriteAns(const std::vector<Screen>& screens,
                     BackgroundMode mode = BackgroundMode::kBlink);

// The same file in pieces, for rows handed on one at a time: AppendAnsRow
// for each row, then AppendAnsEnd, all with the same `file` (its `mode` set
// first).
void AppendAnsRow(std::string& out, const Row& row, AnsFile& file);
void AppendAnsEnd(std::string& out, AnsFile& file);

// The SGR parameters that get a reader from `from` to `to`, without ESC "["
// and "m"; empty when they are the same.
//   {7 on 0} -> {bright, 2 on 0}: "1;32";  {bright, 2 on 0} -> {7 on 0}: "0"
//   {bright, 2 on 0} -> {4 on 1}: "0;31;44"
std::string AnsColourChange(AnsAttributes from, AnsAttributes to);

// The attributes that show `colours`.
//   {15, 8} -> {bright, blink, 7 on 0};  {1, 4} -> {1 on 4}
AnsAttributes AnsAttributesOf(Colours colours);
