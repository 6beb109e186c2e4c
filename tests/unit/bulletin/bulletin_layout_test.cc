#include "bulletin/bulletin_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap_budget.h"
#include "text/program_version.h"
#include "lists/name_list.h"
#include "platform/dos_files.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "platform/io_result.h"
#include "unit/unit_support.h"

namespace {

const std::string kRule(76, '\xC4');
const std::string kFrame(6, '\xC4');

// The colour codes as the bulletin carries them; all empty with colour off.
struct Codes {
  std::string accent, title, text, leader, no_party, frown;
};
const Codes kColourOn{"@X0A", "@X0B", "@X09", "@X08", "@X0C", "@X0D"};
const Codes kColourOff{};

// One bulletin line: its leading blanks and the text after them.
struct Line {
  int blanks;
  std::string text;
};
const Line kEmpty{0, ""};

std::string BulletinBytes(const std::vector<Line>& lines) {
  std::string bytes;
  for (const Line& line : lines) bytes += std::string(static_cast<std::size_t>(line.blanks), ' ') + line.text + "\r\n";
  return bytes;
}

std::string Dots(std::size_t count) { return std::string(count, '.'); }

class BulletinLayoutTest : public unit::IoResultGuard {
 protected:

  // The worked example's wording: Friday, 3 May 1996 on Lakeside BBS.
  static BulletinWording Wording(bool month_section, bool whole_month) {
    return BulletinWording{Text("May"),          Text("03"),          Text("1996"),  Text("Friday"),
                           Text("Lakeside BBS"), Text("Happy birthday!"), month_section, whole_month};
  }

  // The worked example's lists and counts.
  static void FillExampleLists(BirthdayLists& lists) {
    FileName(lists.today, Text("JOHN DOE"), Text("05/03/62"));
    FileName(lists.today, Text("JANE DOE"), Text("05/03/50"));
    FileName(lists.days[9], Text("MARY MAJOR"), Text("05/09/61"));
    FileName(lists.days[21], Text("RICHARD ROE"), Text("05/21/58"));
    FileName(lists.days[21], Text("ALEX SAMPLE"), Text("05/21/70"));
    lists.today_count = 2;
    lists.month_count = 3;
  }

  // Creates the bulletin, sets up the colours for `colour_flag`, lets
  // `fill` put names into the lists, writes the lines and returns the file.
  template <typename Fill>
  std::string Write(const char* colour_flag, const BulletinWording& wording, Fill fill) {
    TextFile file;
    CreateTextFile(file, dir_.Name("bday.txt"));
    EXPECT_EQ(TakeIoResult(), 0);
    BulletinColours colours = SetUpColours(Text(colour_flag), file, lists_);
    fill(lists_);
    unit::StdoutCapture capture;
    WriteBulletinLines(file, colours, wording, lists_);
    console_ = capture.Finish();
    CloseTextFile(file);
    EXPECT_EQ(TakeIoResult(), 0);
    return dir_.Read("bday.txt");
  }

  static std::vector<Line> Heading(const Codes& c) {
    return {{2, c.accent + kRule},
            {24, c.title + "Today's birthdays on " + c.accent + "Lakeside BBS"},
            {30, c.text + "Friday, May 03, 1996"},
            {2, c.accent + kRule},
            kEmpty};
  }

  static Line TodayName(const Codes& c, const std::string& name, const std::string& trailer, int blanks) {
    return {blanks, c.title + name + c.leader + Dots(41 - name.size()) + c.text + trailer};
  }

  static std::vector<Line> Footer(const Codes& c) {
    std::string footer = std::string("CANDLES v") + kVersionText + " " + kCreditText;
    // The footer's blanks follow from its length: 40 - length div 2.
    int blanks = 40 - static_cast<int>(footer.size()) / 2;
    return {{2, c.accent + kRule}, {blanks, c.text + footer}, {2, c.accent + kRule}};
  }

  static Line DayHeading(const Codes& c, const std::string& day_and_suffix, int blanks) {
    return {blanks, c.leader + kFrame + " " + c.title + "May " + day_and_suffix + c.leader + " " + kFrame};
  }

  // The worked example's whole bulletin.
  static std::string WorkedExample(const Codes& c, bool colour, bool whole_month) {
    std::vector<Line> lines;
    if (colour) lines.push_back({0, "@CLS@@MOREON@"});
    for (const Line& l : Heading(c)) lines.push_back(l);
    lines.push_back(TodayName(c, "JANE DOE", "Happy birthday!", 12));
    lines.push_back(TodayName(c, "JOHN DOE", "Happy birthday!", 12));
    lines.push_back(kEmpty);
    lines.push_back({31, c.accent + "2" + c.text + " birthdays today!"});
    lines.push_back(kEmpty);
    lines.push_back({2, c.accent + kRule});
    if (whole_month) {
      lines.push_back({25, c.accent + "May" + c.title + " birthdays for " + c.accent + "Lakeside BBS"});
    } else {
      lines.push_back({20, c.title + "Remaining " + c.accent + "May" + c.title + " birthdays for " + c.accent +
                               "Lakeside BBS"});
    }
    lines.push_back({2, c.accent + kRule});
    lines.push_back(kEmpty);
    lines.push_back(DayHeading(c, "9th", 30));
    lines.push_back(kEmpty);
    lines.push_back({35, c.text + "MARY MAJOR"});
    lines.push_back(kEmpty);
    lines.push_back(DayHeading(c, "21st", 29));
    lines.push_back(kEmpty);
    lines.push_back({35, c.text + "ALEX SAMPLE"});
    lines.push_back({35, c.text + "RICHARD ROE"});
    lines.push_back(kEmpty);
    if (whole_month) {
      lines.push_back({29, c.accent + "3" + c.text + " birthdays this month!"});
    } else {
      lines.push_back({26, c.accent + "3" + c.text + " birthdays left this month!"});
    }
    lines.push_back(kEmpty);
    for (const Line& l : Footer(c)) lines.push_back(l);
    return BulletinBytes(lines);
  }

  unit::TempDir dir_;
  BirthdayLists lists_;
  std::string console_;
};

TEST(ColourOnTest, FirstCharacterUpperCasedIsY) {
  const struct {
    const char* flag;
    bool on;
  } cases[] = {{"Y", true},  {"y", true},  {"Yes", true}, {"yellow", true}, {"N", false},
               {"n", false}, {"", false},  {" Y", false}, {"X", false},     {"1", false}};
  for (const auto& c : cases) EXPECT_EQ(ColourOn(Text(c.flag)), c.on) << "'" << c.flag << "'";
}

TEST_F(BulletinLayoutTest, SetUpColoursWithColourOn) {
  TextFile file;
  CreateTextFile(file, dir_.Name("bday.txt"));
  lists_.today_count = 7;
  lists_.month_count = 9;
  BulletinColours colours = SetUpColours(Text("Y"), file, lists_);
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("bday.txt"), "@CLS@@MOREON@\r\n");
  EXPECT_EQ(lists_.today_count, 0);
  EXPECT_EQ(lists_.month_count, 0);
  EXPECT_EQ(colours.accent.view(), "@X0A");
  EXPECT_EQ(colours.title.view(), "@X0B");
  EXPECT_EQ(colours.text.view(), "@X09");
  EXPECT_EQ(colours.leader.view(), "@X08");
  EXPECT_EQ(colours.no_party.view(), "@X0C");
  EXPECT_EQ(colours.frown.view(), "@X0D");
  EXPECT_EQ(colours.code_width, 8);
}

TEST_F(BulletinLayoutTest, SetUpColoursWithColourOff) {
  TextFile file;
  CreateTextFile(file, dir_.Name("bday.txt"));
  lists_.today_count = 7;
  lists_.month_count = 9;
  BulletinColours colours = SetUpColours(Text("N"), file, lists_);
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("bday.txt"), "");
  EXPECT_EQ(lists_.today_count, 0);
  EXPECT_EQ(lists_.month_count, 0);
  for (const Text* slot : {&colours.accent, &colours.title, &colours.text, &colours.leader,
                           &colours.no_party, &colours.frown}) {
    EXPECT_TRUE(slot->empty());
  }
  EXPECT_EQ(colours.code_width, 0);
}

TEST_F(BulletinLayoutTest, WorkedExampleColourOffRemainingDays) {
  std::string bytes = Write("N", Wording(true, false), FillExampleLists);
  EXPECT_EQ(bytes, WorkedExample(kColourOff, false, false));
  EXPECT_EQ(console_, "\r\n") << "the progress line is ended first";
}

TEST_F(BulletinLayoutTest, WorkedExampleColourOnRemainingDays) {
  std::string bytes = Write("Y", Wording(true, false), FillExampleLists);
  EXPECT_EQ(bytes, WorkedExample(kColourOn, true, false));
}

TEST_F(BulletinLayoutTest, WorkedExampleColourOffWholeMonth) {
  std::string bytes = Write("N", Wording(true, true), FillExampleLists);
  EXPECT_EQ(bytes, WorkedExample(kColourOff, false, true));
}

TEST_F(BulletinLayoutTest, WorkedExampleColourOnWholeMonth) {
  std::string bytes = Write("y", Wording(true, true), FillExampleLists);
  EXPECT_EQ(bytes, WorkedExample(kColourOn, true, true));
}

TEST_F(BulletinLayoutTest, ListsAreReleasedOnceWritten) {
  Write("N", Wording(true, false), FillExampleLists);
  EXPECT_EQ(lists_.today, nullptr);
  EXPECT_EQ(lists_.days[9], nullptr);
  EXPECT_EQ(lists_.days[21], nullptr);
  EXPECT_EQ(HeapFreeBytes(), 128000);
}

TEST_F(BulletinLayoutTest, WithoutMonthSectionTheFooterFollowsTheTodaySection) {
  for (bool colour : {false, true}) {
    const Codes& c = colour ? kColourOn : kColourOff;
    std::string bytes = Write(colour ? "Y" : "N", Wording(false, false), FillExampleLists);
    std::vector<Line> lines;
    if (colour) lines.push_back({0, "@CLS@@MOREON@"});
    for (const Line& l : Heading(c)) lines.push_back(l);
    lines.push_back(TodayName(c, "JANE DOE", "Happy birthday!", 12));
    lines.push_back(TodayName(c, "JOHN DOE", "Happy birthday!", 12));
    lines.push_back(kEmpty);
    lines.push_back({31, c.accent + "2" + c.text + " birthdays today!"});
    lines.push_back(kEmpty);
    for (const Line& l : Footer(c)) lines.push_back(l);
    EXPECT_EQ(bytes, BulletinBytes(lines)) << (colour ? "colour" : "no colour");
    // The day lists that were not read keep their nodes.
    EXPECT_NE(lists_.days[9], nullptr);
    FreeList(lists_.days[9]);
    FreeList(lists_.days[21]);
  }
}

TEST_F(BulletinLayoutTest, NoBirthdaysAnywhere) {
  const struct {
    bool whole_month;
    Line no_parties_month;
  } cases[] = {
      {false, {24, "- no parties left this month :( -"}},
      {true, {26, "- no parties this month :( -"}},
  };
  for (const auto& m : cases) {
    for (bool colour : {false, true}) {
      const Codes& c = colour ? kColourOn : kColourOff;
      std::string bytes = Write(colour ? "Y" : "N", Wording(true, m.whole_month), [](BirthdayLists&) {});
      std::string month_words = m.whole_month ? " no parties this month " : " no parties left this month ";
      std::vector<Line> lines;
      if (colour) lines.push_back({0, "@CLS@@MOREON@"});
      for (const Line& l : Heading(c)) lines.push_back(l);
      lines.push_back({29, c.leader + "-" + c.no_party + " no parties today " + c.frown + ":( " + c.leader + "-"});
      lines.push_back(kEmpty);
      lines.push_back({2, c.accent + kRule});
      lines.push_back(m.whole_month
                          ? Line{25, c.accent + "May" + c.title + " birthdays for " + c.accent + "Lakeside BBS"}
                          : Line{20, c.title + "Remaining " + c.accent + "May" + c.title + " birthdays for " +
                                         c.accent + "Lakeside BBS"});
      lines.push_back({2, c.accent + kRule});
      lines.push_back(kEmpty);
      lines.push_back({m.no_parties_month.blanks,
                       colour ? c.leader + "-" + c.no_party + month_words + c.frown + ":( " + c.leader + "-"
                              : m.no_parties_month.text});
      lines.push_back(kEmpty);
      for (const Line& l : Footer(c)) lines.push_back(l);
      EXPECT_EQ(bytes, BulletinBytes(lines)) << (colour ? "colour" : "no colour") << " whole " << m.whole_month;
    }
  }
}

TEST_F(BulletinLayoutTest, OneBirthdayTodayAndOneLeftThisMonth) {
  std::string bytes = Write("N", Wording(true, false), [](BirthdayLists& lists) {
    FileName(lists.today, Text("JANE DOE"), Text("05/03/50"));
    FileName(lists.days[9], Text("MARY MAJOR"), Text("05/09/61"));
    lists.today_count = 1;
    lists.month_count = 1;
  });
  EXPECT_NE(bytes.find("\r\n" + std::string(32, ' ') + "1 birthday today!\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n" + std::string(27, ' ') + "1 birthday left this month!\r\n"), std::string::npos)
      << bytes;
}

TEST_F(BulletinLayoutTest, TheWalkOfTheDayListsStartsAtTodayOrAtTheFirst) {
  auto fill = [](BirthdayLists& lists) {
    FileName(lists.days[2], Text("EARLY BIRD"), Text("05/02/80"));
    FileName(lists.days[3], Text("SAME DAY"), Text("05/03/80"));
    FileName(lists.days[31], Text("LAST DAY"), Text("05/31/80"));
    lists.month_count = 3;
  };
  std::string remaining = Write("N", Wording(true, false), fill);
  EXPECT_EQ(remaining.find("EARLY BIRD"), std::string::npos) << "day 2 lies before today";
  EXPECT_NE(remaining.find(BulletinBytes({kEmpty, DayHeading(kColourOff, "3rd", 30), kEmpty, {36, "SAME DAY"}})),
            std::string::npos);
  EXPECT_NE(remaining.find(BulletinBytes({kEmpty, DayHeading(kColourOff, "31st", 29), kEmpty, {36, "LAST DAY"}})),
            std::string::npos);
  EXPECT_NE(lists_.days[2], nullptr) << "a list that was not read keeps its nodes";
  FreeList(lists_.days[2]);

  std::string whole = Write("N", Wording(true, true), fill);
  EXPECT_NE(whole.find(BulletinBytes({kEmpty, DayHeading(kColourOff, "2nd", 30), kEmpty, {35, "EARLY BIRD"}})),
            std::string::npos);
  EXPECT_LT(whole.find("EARLY BIRD"), whole.find("SAME DAY"));
  EXPECT_LT(whole.find("SAME DAY"), whole.find("LAST DAY"));
  EXPECT_EQ(HeapFreeBytes(), 128000);
}

TEST_F(BulletinLayoutTest, DayHeadingsShowTheDayWithoutLeadingZeroAndItsSuffix) {
  const struct {
    int day;
    const char* shown;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"}, {13, "13th"},
               {20, "20th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  std::string bytes = Write("N", Wording(true, true), [&](BirthdayLists& lists) {
    for (const auto& c : cases) {
      Text day = FormatInt(c.day);
      if (day.size() == 1) day = "0" + day;
      FileName(lists.days[c.day], Text("BORN ") + day, Text("05/") + day + "/77");
      ++lists.month_count;
    }
  });
  for (const auto& c : cases) {
    int blanks = c.day < 10 ? 30 : 29;  // "May 9th" as in the worked example, "May 21st" likewise
    std::string heading = BulletinBytes({DayHeading(kColourOff, c.shown, blanks)});
    EXPECT_NE(bytes.find("\r\n" + heading), std::string::npos) << c.shown;
  }
}

TEST_F(BulletinLayoutTest, TodayNamesOf31And8CharactersAndAnEmptyTrailer) {
  for (bool colour : {false, true}) {
    const Codes& c = colour ? kColourOn : kColourOff;
    BulletinWording wording = Wording(false, false);
    wording.today_trailer = Text();
    std::string name31(31, 'W');
    std::string bytes = Write(colour ? "Y" : "N", wording, [&](BirthdayLists& lists) {
      FileName(lists.today, Text(std::string_view(name31)), Text("05/03/40"));
      FileName(lists.today, Text("ZOE ROSS"), Text("05/03/41"));
      lists.today_count = 2;
    });
    // Name and dots fill 41 columns: 20 blanks in front, and the text
    // colour code still closes the line.
    std::string expected = BulletinBytes({{20, c.title + name31 + c.leader + Dots(10) + c.text},
                                          {20, c.title + "ZOE ROSS" + c.leader + Dots(33) + c.text}});
    EXPECT_NE(bytes.find("\r\n" + expected), std::string::npos) << (colour ? "colour" : "no colour") << "\n" << bytes;
  }
}

TEST_F(BulletinLayoutTest, ATrailerThatMakesTheLineTooLongIsCutAt255) {
  for (bool colour : {false, true}) {
    const Codes& c = colour ? kColourOn : kColourOff;
    BulletinWording wording = Wording(false, false);
    std::string trailer(250, 'T');
    wording.today_trailer = Text(std::string_view(trailer));
    std::string bytes = Write(colour ? "Y" : "N", wording, [](BirthdayLists& lists) {
      FileName(lists.today, Text("JANE DOE"), Text("05/03/50"));
      lists.today_count = 1;
    });
    std::string whole = c.title + "JANE DOE" + c.leader + Dots(33) + c.text + trailer;
    std::string expected = BulletinBytes({{0, whole.substr(0, 255)}});
    EXPECT_NE(bytes.find("\r\n" + expected), std::string::npos) << (colour ? "colour" : "no colour");
  }
}

}  // namespace
