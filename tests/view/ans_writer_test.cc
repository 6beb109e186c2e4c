#include "view/ans_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The DOS console's colour numbers for red, green, ... in the order the
// SGR parameters 30-37 and 40-47 count them (the screen numbers blue 1 and
// red 4, SGR the other way round).
constexpr std::uint8_t kScreenColourOfSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Reads `parameters` (without ESC "[" and "m") as the DOS console does,
// starting from `attributes`. Fails the test on a parameter outside the
// console's set.
AnsAttributes ApplySgr(AnsAttributes attributes, const std::string& parameters) {
  std::stringstream in(parameters);
  std::string item;
  while (std::getline(in, item, ';')) {
    int value = std::stoi(item);
    if (value == 0) {
      attributes = AnsAttributes{};
    } else if (value == 1) {
      attributes.bright = true;
    } else if (value == 5) {
      attributes.blink = true;
    } else if (value >= 30 && value <= 37) {
      attributes.foreground = kScreenColourOfSgr[value - 30];
    } else if (value >= 40 && value <= 47) {
      attributes.background = kScreenColourOfSgr[value - 40];
    } else {
      ADD_FAILURE() << "parameter " << value << " in \"" << parameters << "\"";
    }
  }
  return attributes;
}

std::string Describe(AnsAttributes a) {
  return std::string(a.bright ? "bright " : "") + (a.blink ? "blink " : "") +
         std::to_string(a.foreground) + " on " + std::to_string(a.background);
}

TEST(AnsWriterTest, AttributesOfTheScreensColours) {
  const struct {
    Colours colours;
    AnsAttributes expected;
  } cases[] = {
      {{7, 0}, {false, false, 7, 0}},
      {{15, 8}, {true, true, 7, 0}},
      {{1, 4}, {false, false, 1, 4}},
      {{8, 0}, {true, false, 0, 0}},
      {{0, 12}, {false, true, 0, 4}},
      {{14, 6}, {true, false, 6, 6}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsAttributesOf(c.colours), c.expected)
        << int{c.colours.foreground} << " on " << int{c.colours.background};
  }
}

TEST(AnsWriterTest, ColourChangesAreTheShortestOfChangesOrAReset) {
  const struct {
    AnsAttributes from, to;
    const char* expected;
  } cases[] = {
      {{false, false, 7, 0}, {false, false, 7, 0}, ""},
      {{false, false, 7, 0}, {true, false, 2, 0}, "1;32"},
      {{true, false, 2, 0}, {true, false, 3, 0}, "36"},
      {{true, false, 2, 0}, {true, false, 2, 1}, "44"},
      {{false, false, 7, 0}, {false, true, 7, 0}, "5"},
      // Bright or blink going off takes a reset.
      {{true, false, 2, 0}, {false, false, 2, 0}, "0;32"},
      {{true, false, 2, 0}, {false, false, 7, 0}, "0"},
      {{false, true, 7, 4}, {false, false, 7, 4}, "0;41"},
      {{true, false, 2, 0}, {false, false, 4, 1}, "0;31;44"},
      // A reset where it is shorter than the changes.
      {{false, false, 1, 4}, {false, false, 7, 0}, "0"},
      {{false, false, 2, 0}, {false, false, 7, 4}, "0;41"},
      {{false, false, 1, 4}, {false, false, 7, 1}, "0;44"},
      {{false, false, 7, 4}, {false, false, 1, 4}, "34"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsColourChange(c.from, c.to), c.expected)
        << Describe(c.from) << " -> " << Describe(c.to);
  }
}

// Every change, read as the console reads it, gets exactly to its target,
// uses only the console's parameters and is no longer than a reset with
// the parameters the target needs.
TEST(AnsWriterTest, EveryColourChangeGetsTheConsoleToItsTarget) {
  auto all = [](int i) {
    return AnsAttributes{(i & 1) != 0, (i & 2) != 0, static_cast<std::uint8_t>((i >> 2) & 7),
                         static_cast<std::uint8_t>((i >> 5) & 7)};
  };
  for (int f = 0; f < 256; ++f) {
    for (int t = 0; t < 256; ++t) {
      AnsAttributes from = all(f), to = all(t);
      std::string change = AnsColourChange(from, to);
      // "0", then ";1", ";5", ";3x", ";4x" as the target needs them.
      std::size_t reset = 1 + (to.bright ? 2 : 0) + (to.blink ? 2 : 0) +
                          (to.foreground != 7 ? 3 : 0) + (to.background != 0 ? 3 : 0);
      ASSERT_EQ(ApplySgr(from, change), to) << Describe(from) << " -> " << Describe(to) << ": "
                                            << change;
      ASSERT_EQ(change.empty(), from == to) << Describe(from) << " -> " << Describe(to);
      ASSERT_LE(change.size(), reset) << Describe(from) << " -> " << Describe(to);
    }
  }
}

// The file up to its SAUCE record (the last 129 bytes: 0x1A and the record).
std::string TextOf(const std::string& file) {
  if (file.size() < kSauceRecordBytes + 1) return "(too short) " + file;
  return file.substr(0, file.size() - kSauceRecordBytes - 1);
}

struct AnsCase {
  std::string bulletin;
  std::string expected;  // the text before the SAUCE record
};

TEST(AnsWriterTest, WritesRowsWithTheConsolesColours) {
  const AnsCase cases[] = {
      {"", ""},
      {"\r\n\r\n", "\r\n\r\n"},
      {"Hi\r\n", "\x1b[0mHi\r\n"},
      {"Hi", "\x1b[0mHi\r\n"},
      // The first line of a coloured bulletin leaves an empty row.
      {"@CLS@@MOREON@\r\n@X0AHi\r\n", "\r\n\x1b[0;1;32mHi\r\n\x1b[0m"},
      // Only what changes; bright off takes a reset.
      {"@X0Aa@X0Bb@X03c", "\x1b[0;1;32ma\x1b[36mb\x1b[0;36mc\r\n\x1b[0m"},
      {"@X1Fa@X4Fb", "\x1b[0;1;44ma\x1b[41mb\r\n\x1b[0m"},
      {"@X14a@X07b", "\x1b[0;31;44ma\x1b[0mb\r\n"},
      {"a@X07b@X0Fc", "\x1b[0mab\x1b[1mc\r\n\x1b[0m"},
      // Backgrounds 8 to F: blink on the base colour; blink off is a reset.
      {"@X8Fa@X0Fb", "\x1b[0;1;5ma\x1b[0;1mb\r\n\x1b[0m"},
      {"@XC0*", "\x1b[0;5;30;41m*\r\n\x1b[0m"},
      {"a@X87b", "\x1b[0ma\x1b[5mb\r\n\x1b[0m"},
      // The colours carry over the line end, as the console keeps them.
      {"@X0Ca\nb", "\x1b[0;1;31ma\r\n\x1b[0m \x1b[1;31mb\r\n\x1b[0m"},
      // A row of 80 cells has no line end of its own.
      {std::string(80, 'x') + "\r\ny", "\x1b[0m" + std::string(80, 'x') + "\r\ny\r\n"},
      {std::string(81, 'x'), "\x1b[0m" + std::string(80, 'x') + "x\r\n"},
      // Bytes the readers act on are blanks; other control glyphs stay.
      {std::string("a\0\x07\x08\x09\x0c\x1a\x1b" "b\x01\x7f\xc4", 12),
       "\x1b[0ma       b\x01\x7f\xc4\r\n"},
      {"@X1Ea\x1b" "b", "\x1b[0;1;33;44ma b\r\n\x1b[0m"},
      // Screens follow one another; other text between '@' signs stays.
      {"A\r\n@CLS@B\r\n", "\x1b[0mA\r\nB\r\n"},
      {"@BOARD@ @X", "\x1b[0m@BOARD@ @X\r\n"},
  };
  for (const AnsCase& c : cases) {
    for (BackgroundMode mode : {BackgroundMode::kBlink, BackgroundMode::kIce}) {
      EXPECT_EQ(TextOf(WriteAns(ShowBulletin(c.bulletin), mode)), c.expected)
          << ::testing::PrintToString(c.bulletin) << (mode == BackgroundMode::kIce ? " (iCE)" : "");
    }
  }
}

// The record's fields at their offsets, little-endian numbers.
struct SauceField {
  const char* name;
  std::size_t offset;
  std::string bytes;
};

std::string LittleEndian(std::uint64_t value, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

void ExpectSauce(const std::string& file, std::uint64_t size, std::uint64_t rows, char flags,
                 const std::string& what) {
  ASSERT_GE(file.size(), kSauceRecordBytes + 1) << what;
  ASSERT_EQ(kSauceRecordBytes, 128u);
  EXPECT_EQ(file[file.size() - 129], '\x1a') << what << ": the end-of-file byte";
  const std::string record = file.substr(file.size() - 128);
  const SauceField fields[] = {
      {"id and version", 0, "SAUCE00"},
      {"title", 7, std::string(35, ' ')},
      {"author", 42, std::string(20, ' ')},
      {"group", 62, std::string(20, ' ')},
      {"date", 82, std::string(8, ' ')},
      {"file size", 90, LittleEndian(size, 4)},
      {"data type, file type", 94, "\x01\x01"},
      {"width", 96, LittleEndian(80, 2)},
      {"lines", 98, LittleEndian(rows, 2)},
      {"TInfo3, TInfo4, comments", 100, std::string(5, '\0')},
      {"flags", 105, std::string(1, flags)},
      {"font", 106, "IBM VGA" + std::string(15, '\0')},
  };
  std::size_t covered = 0;
  for (const SauceField& f : fields) {
    EXPECT_EQ(record.substr(f.offset, f.bytes.size()), f.bytes) << what << ": " << f.name;
    covered += f.bytes.size();
  }
  EXPECT_EQ(covered, 128u);
}

TEST(AnsWriterTest, EndsWithTheSauceRecord) {
  const struct {
    std::string bulletin;
    std::uint64_t rows;
  } cases[] = {
      {"", 0},
      {"Hi\r\n", 1},
      {"@CLS@@MOREON@\r\n@X8Ea\r\n\r\nb", 4},
      {std::string(80, 'x') + "\r\n", 2},
  };
  for (const auto& c : cases) {
    for (BackgroundMode mode : {BackgroundMode::kBlink, BackgroundMode::kIce}) {
      std::string file = WriteAns(ShowBulletin(c.bulletin), mode);
      bool ice = mode == BackgroundMode::kIce;
      ExpectSauce(file, file.size() - 129, c.rows, ice ? '\x01' : '\0',
                  ::testing::PrintToString(c.bulletin) + (ice ? " (iCE)" : ""));
    }
  }
}

// Counts that do not fit their fields are written as 0, "unknown".
TEST(AnsWriterTest, SauceCountsTooLargeForTheirFieldsAreZero) {
  const struct {
    std::uint64_t bytes, rows;
    std::uint64_t size_field, lines_field;
  } cases[] = {
      {0xFFFFFFFFu, 0xFFFF, 0xFFFFFFFFu, 0xFFFF},
      {0x100000000u, 0x10000, 0, 0},
      {0x100000005u, 0x10002, 0, 0},
  };
  for (const auto& c : cases) {
    AnsFile file;
    file.bytes = c.bytes;
    file.rows = c.rows;
    std::string out;
    AppendAnsEnd(out, file);
    ExpectSauce(out, c.size_field, c.lines_field, '\0',
                std::to_string(c.bytes) + " bytes, " + std::to_string(c.rows) + " rows");
  }
}

}  // namespace
