/*
 * Compares the bytes of a written bulletin with expected text for one sample board: colour setup,
 * today's names, the month section and the footer. Most tests go through Write, which opens the
 * file, sets up the colours, fills the shared lists_, has WriteBulletinLines turn them into lines
 * and reads the file back. Writing a list also frees it, while a list the bulletin skips keeps its
 * nodes. Tests that skip lists therefore free those nodes themselves.
 */
#include "bulletin/bulletin_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/name_list.h"
#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"
#include "dos/io_result.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"
#include "unit/unit_support.h"

namespace {

// The leader behind a name in the today section fills name and dots to 41 columns: 8 characters
// take 33 dots, 31 characters take 10.
std::string Dots(std::size_t count) { return std::string(count, '.'); }

class BulletinLayoutTest : public ::testing::Test {
 protected:
  // The Lakeside board's wording: Friday, 3 May 1996 on Lakeside BBS.
  static BulletinWording Wording(bool month_section, bool whole_month) {
    // The values go in by position, so they must follow the field order of BulletinWording. The
    // two switches at the end are both bool, and swapping them would still compile.
    return BulletinWording{Text("May"),          Text("03"),          Text("1996"),  Text("Friday"),
                           Text("Lakeside BBS"), Text("Happy birthday!"), month_section, whole_month};
  }

  // The Lakeside board's lists and counts (support/lakeside_board.h).
  static void FillLakesideLists(BirthdayLists& lists) {
    InsertNameInOrder(lists.today, Text("JOHN DOE"), Text("05/03/62"));
    InsertNameInOrder(lists.today, Text("JANE DOE"), Text("05/03/50"));
    InsertNameInOrder(lists.days[9], Text("MARY MAJOR"), Text("05/09/61"));
    InsertNameInOrder(lists.days[21], Text("RICHARD ROE"), Text("05/21/58"));
    InsertNameInOrder(lists.days[21], Text("ALEX SAMPLE"), Text("05/21/70"));
    // InsertNameInOrder is handed a single list and cannot keep these totals, so each fill sets
    // them by hand. The month's 3 are one name on day 9 and two on day 21; today's two names are
    // not among them.
    lists.today_count = 2;
    lists.month_count = 3;
  }

  // Creates the bulletin, sets up the colours for `colour_flag`, lets
  // `fill` put names into the lists, writes the lines and returns the file.
  template <typename Fill>
  std::string Write(const char* colour_flag, const BulletinWording& wording, Fill fill) {
    TextFile file;
    dir_.OpenForWriting(file, "bday.txt");
    EXPECT_EQ(TakeIoResult(), 0);
    // Has to stand between the opening and the fill. With colour on it writes the file's first
    // line, and it sets both counts to zero, so the 2 and 3 of FillLakesideLists would be lost if
    // the lists were filled first.
    BulletinColours colours = SetUpColours(Text(colour_flag), file, lists_);
    fill(lists_);
    // The mark is set after the fill, so console_ holds just what WriteBulletinLines puts on the
    // console.
    unit::OutputMark mark;
    WriteBulletinLines(file, colours, wording, lists_);
    console_ = mark.Since();
    CloseTextFile(file);
    EXPECT_EQ(TakeIoResult(), 0);
    return dir_.Read("bday.txt");
  }

  unit::MemoryDir dir_;
  // Shared by every Write call of a test. SetUpColours resets its counts, but nodes left in a day
  // list would still be there when the next fill adds the same names again.
  BirthdayLists lists_;
  std::string console_;
};

// Nothing after the first character matters, so "yellow" switches colour on. A leading blank is
// not skipped, which makes " Y" off, and an empty flag is off too.
TEST(ColourOnTest, FirstCharacterUpperCasedIsY) {
  const struct {
    const char* flag;
    bool on;
  } cases[] = {{"Y", true},  {"y", true},  {"Yes", true}, {"yellow", true}, {"N", false},
               {"n", false}, {"", false},  {" Y", false}, {"X", false},     {"1", false}};
  for (const auto& c : cases) EXPECT_EQ(ColourOn(Text(c.flag)), c.on) << "'" << c.flag << "'";
}

TEST_F(BulletinLayoutTest, SetUpColoursOnAndOff) {
  // The slots in the order accent, title, text, leader, no party, frown.
  const struct {
    const char* flag;
    const char* first_line;  // what the bulletin file starts with
    const char* slots[6];
    // With colour on this is 8, twice the length of one four-character code such as "@X0A"; with
    // colour off the codes are empty and it is 0.
    int code_width;
  } cases[] = {
      {"Y", "@CLS@@MOREON@\r\n", {"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D"}, 8},
      {"N", "", {"", "", "", "", "", ""}, 0},
  };
  // Both cases write to the same name, "Y" first. The empty file expected for "N" therefore also
  // shows that opening for writing drops the earlier content.
  for (const auto& c : cases) {
    TextFile file;
    dir_.OpenForWriting(file, "bday.txt");
    // Counts other than zero going in, so that the zeros expected below can only come from
    // SetUpColours.
    lists_.today_count = 7;
    lists_.month_count = 9;
    BulletinColours colours = SetUpColours(Text(c.flag), file, lists_);
    CloseTextFile(file);
    EXPECT_EQ(TakeIoResult(), 0) << c.flag;
    EXPECT_EQ(dir_.Read("bday.txt"), c.first_line) << c.flag;
    EXPECT_EQ(lists_.today_count, 0) << c.flag;
    EXPECT_EQ(lists_.month_count, 0) << c.flag;
    // Same order as the slots in the table, so the slot number in a failure message points to the
    // entry there.
    const Text* slots[] = {&colours.accent, &colours.title,    &colours.text,
                           &colours.leader, &colours.no_party, &colours.frown};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slots[i]->view(), c.slots[i]) << c.flag << " slot " << i;
    EXPECT_EQ(colours.code_width, c.code_width) << c.flag;
  }
}

TEST_F(BulletinLayoutTest, LakesideBulletinColourOffAndOnRemainingDaysAndWholeMonth) {
  const struct {
    const char* flag;
    bool whole_month;
    bool colour;  // what the bulletin is to be
  } cases[] = {
      {"N", false, false},
      {"Y", false, true},
      {"N", true, false},
      {"y", true, true},
  };
  // The four bulletins reuse lists_ without any cleaning up in between. That works because days 9
  // and 21 both lie after the 3rd, so either kind of month section reads and frees them; a
  // leftover node would show its name twice in the next bulletin.
  for (const auto& c : cases) {
    const std::string what = std::string(c.flag) + (c.whole_month ? ", whole month" : ", remaining days");
    std::string bytes = Write(c.flag, Wording(true, c.whole_month), FillLakesideLists);
    EXPECT_EQ(bytes, LakesideBulletin(c.colour, c.whole_month)) << what;
    EXPECT_EQ(console_, "\r\n") << what << ": the progress line is ended first";
  }
}

TEST_F(BulletinLayoutTest, ListsAreReleasedOnceWritten) {
  Write("N", Wording(true, false), FillLakesideLists);
  EXPECT_EQ(lists_.today, nullptr);
  EXPECT_EQ(lists_.days[9], nullptr);
  EXPECT_EQ(lists_.days[21], nullptr);
}

TEST_F(BulletinLayoutTest, WithoutMonthSectionTheFooterFollowsTheTodaySection) {
  for (bool colour : {false, true}) {
    std::string bytes = Write(colour ? "Y" : "N", Wording(false, false), FillLakesideLists);
    std::vector<std::string> lines = LakesideHeadLines(colour);
    for (const std::string& line : FooterLines(colour)) lines.push_back(line);
    EXPECT_EQ(bytes, CrLfLines(lines)) << (colour ? "colour" : "no colour");
    // The day lists that were not read keep their nodes.
    EXPECT_NE(lists_.days[9], nullptr);
    // Without this the second pass would add to the nodes of the first and start with two names on
    // day 9 and four on day 21.
    FreeList(lists_.days[9]);
    FreeList(lists_.days[21]);
  }
}

TEST_F(BulletinLayoutTest, NoBirthdaysAnywhere) {
  const struct {
    bool whole_month;
    // The visible text is centred on 80 columns, with a half rounded up. The line with "left" has
    // 33 characters, (80 - 33) / 2 = 23.5, so 24 blanks; the other has 28 and gets 26.
    std::size_t blanks;
    std::string no_parties_month;
  } cases[] = {
      {false, 24, "- no parties left this month :( -"},
      {true, 26, "- no parties this month :( -"},
  };
  for (const auto& m : cases) {
    for (bool colour : {false, true}) {
      const LakesideCodes c(colour);
      // The empty fill leaves both counts at the zero SetUpColours gave them.
      std::string bytes = Write(colour ? "Y" : "N", Wording(true, m.whole_month), [](BirthdayLists&) {});
      std::string month_words = m.whole_month ? " no parties this month " : " no parties left this month ";
      std::vector<std::string> lines = LakesideHeading(colour);
      lines.push_back(
          Indented(29, c.leader + "-" + c.no_party + " no parties today " + c.frown + ":( " + c.leader + "-"));
      lines.push_back("");
      for (const std::string& line : LakesideMonthHeading(colour, m.whole_month)) lines.push_back(line);
      // Both branches show the same words. The colour codes stand between them but take no columns
      // on the screen, so the blanks in front are the same with and without colour.
      lines.push_back(Indented(m.blanks, colour ? c.leader + "-" + c.no_party + month_words + c.frown + ":( " +
                                                      c.leader + "-"
                                                : m.no_parties_month));
      lines.push_back("");
      for (const std::string& line : FooterLines(colour)) lines.push_back(line);
      EXPECT_EQ(bytes, CrLfLines(lines)) << (colour ? "colour" : "no colour") << " whole " << m.whole_month;
    }
  }
}

TEST_F(BulletinLayoutTest, OneBirthdayTodayAndOneLeftThisMonth) {
  std::string bytes = Write("N", Wording(true, false), [](BirthdayLists& lists) {
    InsertNameInOrder(lists.today, Text("JANE DOE"), Text("05/03/50"));
    InsertNameInOrder(lists.days[9], Text("MARY MAJOR"), Text("05/09/61"));
    lists.today_count = 1;
    lists.month_count = 1;
  });
  // Starting the search at the line end before makes the number of blanks exact. "1 birthday
  // today!" has 17 characters, 31.5 rounded up to 32; the month's line has 27 and gets 27 blanks.
  EXPECT_NE(bytes.find("\r\n" + std::string(32, ' ') + "1 birthday today!\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n" + std::string(27, ' ') + "1 birthday left this month!\r\n"), std::string::npos)
      << bytes;
}

TEST_F(BulletinLayoutTest, TheWalkOfTheDayListsStartsAtTodayOrAtTheFirst) {
  auto fill = [](BirthdayLists& lists) {
    InsertNameInOrder(lists.days[2], Text("EARLY BIRD"), Text("05/02/80"));
    InsertNameInOrder(lists.days[3], Text("SAME DAY"), Text("05/03/80"));
    InsertNameInOrder(lists.days[31], Text("LAST DAY"), Text("05/31/80"));
    lists.month_count = 3;
  };
  std::string remaining = Write("N", Wording(true, false), fill);
  // The wording's day is "03", so the walk over the remaining days begins at days[3]: today's own
  // day list is still written, and days[2] is passed over.
  EXPECT_EQ(remaining.find("EARLY BIRD"), std::string::npos) << "day 2 lies before today";
  const LakesideCodes off(false);
  // The empty strings are blank lines, so this finds a whole day block: blank line, heading, blank
  // line, name.
  EXPECT_NE(remaining.find(CrLfLines({"", off.DayHeading(30, "3rd"), "", Indented(36, "SAME DAY")})),
            std::string::npos);
  EXPECT_NE(remaining.find(CrLfLines({"", off.DayHeading(29, "31st"), "", Indented(36, "LAST DAY")})),
            std::string::npos);
  EXPECT_NE(lists_.days[2], nullptr) << "a list that was not read keeps its nodes";
  // The same fill runs again below and would otherwise put a second EARLY BIRD beside this one.
  FreeList(lists_.days[2]);

  std::string whole = Write("N", Wording(true, true), fill);
  EXPECT_NE(whole.find(CrLfLines({"", off.DayHeading(30, "2nd"), "", Indented(35, "EARLY BIRD")})),
            std::string::npos);
  EXPECT_LT(whole.find("EARLY BIRD"), whole.find("SAME DAY"));
  EXPECT_LT(whole.find("SAME DAY"), whole.find("LAST DAY"));
  // The whole month's writing empties every list.
  EXPECT_EQ(lists_.today, nullptr);
  for (NameList day : lists_.days) EXPECT_EQ(day, nullptr);
}

TEST_F(BulletinLayoutTest, DayHeadingsShowTheDayWithoutLeadingZeroAndItsSuffix) {
  const struct {
    int day;
    // 11 to 13 take "th" although they end in 1, 2 and 3, while 21 to 23 take "st", "nd" and "rd".
    const char* shown;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"}, {13, "13th"},
               {20, "20th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  std::string bytes = Write("N", Wording(true, true), [&](BirthdayLists& lists) {
    for (const auto& c : cases) {
      Text day = FormatInt(c.day);
      // Pads the day to two digits for the birth date, so 9 gives "05/09/77"; the heading must
      // still show "9th".
      if (day.size() == 1) day = "0" + day;
      InsertNameInOrder(lists.days[c.day], Text("BORN ") + day, Text("05/") + day + "/77");
      ++lists.month_count;
    }
  });
  for (const auto& c : cases) {
    // "May 9th" takes 30 blanks in front and "May 21st" 29, as on the
    // Lakeside board.
    std::size_t blanks = c.day < 10 ? 30 : 29;
    std::string heading = CrLfLines({LakesideCodes(false).DayHeading(blanks, c.shown)});
    EXPECT_NE(bytes.find("\r\n" + heading), std::string::npos) << c.shown;
  }
}

TEST_F(BulletinLayoutTest, TodayNamesOf31And8CharactersAndAnEmptyTrailer) {
  for (bool colour : {false, true}) {
    const LakesideCodes c(colour);
    BulletinWording wording = Wording(false, false);
    wording.today_trailer = Text();
    std::string name31(31, 'W');
    std::string bytes = Write(colour ? "Y" : "N", wording, [&](BirthdayLists& lists) {
      InsertNameInOrder(lists.today, Text(std::string_view(name31)), Text("05/03/40"));
      InsertNameInOrder(lists.today, Text("ZOE ROSS"), Text("05/03/41"));
      lists.today_count = 2;
    });
    // Name and dots fill 41 columns: 20 blanks in front, and the text
    // colour code still closes the line.
    std::string expected = CrLfLines({Indented(20, c.title + name31 + c.leader + Dots(10) + c.text),
                                      Indented(20, c.title + "ZOE ROSS" + c.leader + Dots(33) + c.text)});
    EXPECT_NE(bytes.find("\r\n" + expected), std::string::npos) << (colour ? "colour" : "no colour") << "\n" << bytes;
  }
}

TEST_F(BulletinLayoutTest, ATrailerThatMakesTheLineTooLongIsCutAt255) {
  for (bool colour : {false, true}) {
    const LakesideCodes c(colour);
    BulletinWording wording = Wording(false, false);
    std::string trailer(250, 'T');
    wording.today_trailer = Text(std::string_view(trailer));
    std::string bytes = Write(colour ? "Y" : "N", wording, [](BirthdayLists& lists) {
      InsertNameInOrder(lists.today, Text("JANE DOE"), Text("05/03/50"));
      lists.today_count = 1;
    });
    // Without colour, name and dots take 41 characters, which leaves room for 214 of the 250 T's.
    // With colour the codes count towards the 255 as well, so fewer T's fit. The expected line
    // begins without blanks, as the text is wider than 80 columns.
    std::string whole = c.title + "JANE DOE" + c.leader + Dots(33) + c.text + trailer;
    std::string expected = CrLfLines({whole.substr(0, 255)});
    EXPECT_NE(bytes.find("\r\n" + expected), std::string::npos) << (colour ? "colour" : "no colour");
  }
}

// A day block's name lines: blanks that centre the visible name on 80
// columns (the colour code in front counts for none), from an empty name,
// which gets 40, to one of 31 characters, which gets 25.
TEST_F(BulletinLayoutTest, TheMonthsNamesOfEveryLengthAreCentred) {
  for (bool colour : {false, true}) {
    const LakesideCodes c(colour);
    const std::string name30(30, 'M');
    const std::string name31(31, 'W');
    std::string bytes = Write(colour ? "Y" : "N", Wording(true, true), [&](BirthdayLists& lists) {
      // The names go in in the order the lines are expected. The hex escape ends at the first M,
      // so the last name is three bytes long and gets 39 blanks. Its byte C4 follows 'W' in byte
      // order only when bytes are compared as unsigned.
      for (const std::string& name : {std::string(), std::string("A"), name30, name31,
                                      std::string("\xC4MM")}) {
        InsertNameInOrder(lists.days[9], Text(std::string_view(name)), Text("05/09/61"));
      }
      lists.month_count = 5;
    });
    std::string expected = CrLfLines({Indented(40, c.text), Indented(40, c.text + "A"),
                                      Indented(25, c.text + name30), Indented(25, c.text + name31),
                                      Indented(39, c.text + "\xC4MM")});
    EXPECT_NE(bytes.find("\r\n" + expected), std::string::npos)
        << (colour ? "colour" : "no colour") << "\n" << bytes;
  }
}

}  // namespace
