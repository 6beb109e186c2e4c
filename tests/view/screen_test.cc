#include "view/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::vector<std::string>>;  // screens of rows of bytes

Picture Bytes(const std::vector<Screen>& screens) {
  Picture picture;
  for (const Screen& screen : screens) {
    std::vector<std::string> rows;
    for (const Row& row : screen.rows) {
      std::string text;
      for (const Cell& cell : row) text += static_cast<char>(cell.byte);
      rows.push_back(text);
    }
    picture.push_back(rows);
  }
  return picture;
}

struct LayoutCase {
  std::string what;
  std::string bulletin;
  Picture expected;
};

TEST(ScreenTest, PutsTextLineEndsAndCodesOnTheScreen) {
  const std::string eighty(80, 'x');
  const LayoutCase cases[] = {
      {"empty bulletin", "", {{}}},
      {"CR LF ends each line", "AB\r\nC\r\n", {{"AB", "C"}}},
      {"no line end after the last line", "AB\r\nC", {{"AB", "C"}}},
      {"empty lines", "\r\n\r\nA\r\n\r\n", {{"", "", "A", ""}}},
      {"lone CR: the next text overwrites the row", "ABCD\rxy\r\n", {{"xyCD"}}},
      {"lone LF: one row down, same column", "AB\nCD\r\n", {{"AB", "  CD"}}},
      {"LF CR works as CR LF", "AB\n\rCD", {{"AB", "CD"}}},
      {"80 characters fill the row; the line end then leaves an empty row",
       eighty + "\r\nA", {{eighty, "", "A"}}},
      {"the 81st character starts the next row", eighty + "yz\r\n", {{eighty, "yz"}}},
      {"a long line wraps as often as needed", std::string(170, 'w'),
       {{std::string(80, 'w'), std::string(80, 'w'), std::string(10, 'w')}}},
      {"codes take no cells", "@X0AA@X0B" + std::string(79, 'b') + "@X09c",
       {{"A" + std::string(79, 'b'), "c"}}},
      {"@CLS@ at the very start starts no other screen", "@CLS@@MOREON@\r\nA", {{"", "A"}}},
      {"@CLS@ after text starts a new screen at the top", "A\r\nB@CLS@C\r\n",
       {{"A", "B"}, {"C"}}},
      {"@CLS@ after a line end only", "\r\n@CLS@C", {{""}, {"C"}}},
      {"@CLS@ at the end leaves an empty screen", "A@CLS@", {{"A"}, {}}},
      {"two @CLS@ in a row clear once", "A@CLS@@CLS@B", {{"A"}, {"B"}}},
      {"@MOREON@ is dropped anywhere", "A@MOREON@B@moreon@", {{"AB"}}},
      {"other text between @ signs stands", "@BOARD@ @USER@", {{"@BOARD@ @USER@"}}},
      {"lone and malformed @X stand", "@X @X1 @XG0 @X", {{"@X @X1 @XG0 @X"}}},
      {"an @ before a code stands", "a@@X0Ab", {{"a@b"}}},
      {"NUL takes a cell", std::string("A\0B", 3), {{std::string("A\0B", 3)}}},
      {"other control bytes take cells", "\x01\t\x1b\x7f\r\n", {{"\x01\t\x1b\x7f"}}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(Bytes(ShowBulletin(c.bulletin)), c.expected) << c.what;
  }
}

TEST(ScreenTest, ColourCodesColourWhatFollows) {
  std::vector<Screen> screens = ShowBulletin("a@X0Bb@X1Fc\r\nd@X8Ee");
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<Row>& rows = screens[0].rows;
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 3u);
  ASSERT_EQ(rows[1].size(), 2u);
  EXPECT_EQ(rows[0][0].colours, (Colours{7, 0})) << "the screen starts light grey on black";
  EXPECT_EQ(rows[0][1].colours, (Colours{11, 0}));
  EXPECT_EQ(rows[0][2].colours, (Colours{15, 1}));
  EXPECT_EQ(rows[1][0].colours, (Colours{15, 1})) << "colours carry over the line end";
  EXPECT_EQ(rows[1][1].colours, (Colours{14, 8})) << "bright background kept as 8";
}

TEST(ScreenTest, CellsNothingWroteToAreBlankOnBlack) {
  // Given a lone LF in coloured text, the cells it skips were never written.
  std::vector<Screen> screens = ShowBulletin("@X1Fab\ncd");
  const Row& row = screens.at(0).rows.at(1);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], (Cell{' ', kScreenColours}));
  EXPECT_EQ(row[1], (Cell{' ', kScreenColours}));
  EXPECT_EQ(row[2], (Cell{'c', Colours{15, 1}}));
}

TEST(ScreenTest, ClearScreenKeepsTheColours) {
  std::vector<Screen> screens = ShowBulletin("@X0Ca@CLS@b");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[1].rows.at(0).at(0), (Cell{'b', Colours{12, 0}}));
}

// The screens as the painter hands them on when `bulletin` comes in pieces
// cut at `cuts` (ascending offsets).
std::vector<Screen> ShowInPieces(std::string_view bulletin, const std::vector<std::size_t>& cuts) {
  std::vector<Screen> screens(1);
  ScreenSink sink{[&screens](const Row& row) { screens.back().rows.push_back(row); },
                  [&screens] { screens.emplace_back(); }};
  ScreenPainter painter;
  std::size_t start = 0;
  for (std::size_t cut : cuts) {
    PaintBulletin(painter, bulletin.substr(start, cut - start), sink);
    start = cut;
  }
  PaintBulletin(painter, bulletin.substr(start), sink);
  FinishBulletin(painter, sink);
  return screens;
}

// True when the screens hold the same cells (bytes and colours) in the same
// rows.
bool SameColours(const std::vector<Screen>& a, const std::vector<Screen>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].rows != b[i].rows) return false;
  }
  return true;
}

TEST(ScreenTest, PiecesCutAnywhereDrawTheSameScreens) {
  // Given bulletins whose codes, line ends and wraps fall on every cut,
  // when they come in two pieces cut at each offset, or one byte at a time,
  // then the screens are those of the whole bulletin.
  const std::string bulletins[] = {
      "@CLS@@MOREON@\r\n@X0AHello@X1F world\r\n@x0b!@cls@Next\r\n",
      "a@@X0Ab@@@CLS@c@MOREON@d@MORE@X4Ee",
      "@X @X1 @XG0 @X0 @CLS @MOREO@",
      std::string(79, 'x') + "@X0Ayz\r\n" + std::string(80, 'w') + "\r\n\r\n@CLS@",
      "\r\n@CLS@\n\n@CLS@@CLS@A\rB\nC@X1",
      "@@X0",
      "@CLS",
  };
  for (const std::string& bulletin : bulletins) {
    const std::vector<Screen> whole = ShowBulletin(bulletin);
    for (std::size_t cut = 0; cut <= bulletin.size(); ++cut) {
      std::vector<Screen> pieces = ShowInPieces(bulletin, {cut});
      EXPECT_EQ(Bytes(pieces), Bytes(whole)) << bulletin << " cut at " << cut;
      EXPECT_TRUE(SameColours(pieces, whole)) << bulletin << " cut at " << cut;
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < bulletin.size(); ++cut) every_byte.push_back(cut);
    std::vector<Screen> bytewise = ShowInPieces(bulletin, every_byte);
    EXPECT_EQ(Bytes(bytewise), Bytes(whole)) << bulletin << " a byte at a time";
    EXPECT_TRUE(SameColours(bytewise, whole)) << bulletin << " a byte at a time";
  }
}

TEST(ScreenTest, RowsAreHandedOnOnceTheCursorLeavesThem) {
  // Given a row ended by a line end, a wrap and a clear screen, when only
  // that much has been painted, then the row has been handed on already.
  struct Case {
    std::string what;
    std::string piece;
    std::size_t rows_handed_on;
  };
  const Case cases[] = {
      {"text without a line end stays open", "AB", 0},
      {"CR stays on the row", "AB\r", 0},
      {"LF leaves the row", "AB\n", 1},
      {"an empty row is handed on too", "\n\n", 2},
      {"writing column 80 leaves the row", std::string(80, 'x'), 1},
      {"@CLS@ ends the screen's last row", "AB@CLS@", 1},
      {"an '@' in column 80 waits for what follows", std::string(79, 'x') + "@", 0},
      {"... and fills the row when no code follows", std::string(79, 'x') + "@Y", 1},
  };
  for (const Case& c : cases) {
    std::size_t rows = 0;
    ScreenSink sink{[&rows](const Row&) { ++rows; }, [] {}};
    ScreenPainter painter;
    PaintBulletin(painter, c.piece, sink);
    EXPECT_EQ(rows, c.rows_handed_on) << c.what;
  }
}

TEST(ScreenTest, AnyBytesLayOut) {
  // Given every byte value but CR and LF, alone and after an '@', when the
  // bytes are shown, then each takes one cell: none forms a code.
  std::string bulletin;
  for (int i = 0; i < 256; ++i) {
    if (i == 0x0D || i == 0x0A) continue;
    bulletin += static_cast<char>(i);
    bulletin += '@';
    bulletin += static_cast<char>(i);
  }
  bulletin += "@X";
  std::size_t cells = 0;
  for (const Screen& screen : ShowBulletin(bulletin)) {
    for (const Row& row : screen.rows) {
      EXPECT_LE(row.size(), kScreenColumns);
      cells += row.size();
    }
  }
  EXPECT_EQ(cells, bulletin.size());
}

}  // namespace
