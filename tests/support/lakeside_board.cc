/*
 * Supplies one fixed board as data: the user records to feed a program, and the bulletin and
 * console bytes expected back. The expected lists and counts are written out by hand rather than
 * computed from the users, so a change to a user here needs a matching change in the lines below.
 * LakesideBulletin builds on LakesideHeadLines, which builds on LakesideHeading, each appending
 * its section. The line builders draw their colour codes from LakesideCodes, whose strings are
 * empty with colour off, so one expression serves both variants.
 */
#include "support/lakeside_board.h"

#include "support/expected_text.h"

namespace {

// With an eight-letter name after 12 blanks, these dots end at column 53 and the greeting starts
// at column 54.
const std::string kDots33(33, '.');

// The five who show.
const UserFields kRichardRoe{"RICHARD ROE", "Rich", "05/21/58", 30};
const UserFields kJohnDoe{"JOHN DOE", "Johnny", "05/03/60", 10};
// Level 0 and still expected on the 9th: the minimum level holds back today's greetings, not the
// month's list.
const UserFields kMaryMajor{"MARY MAJOR", "Mary", "05/09/61", 0};
const UserFields kJaneDoe{"JANE DOE", "Janie", "05/03/61", 255};
// Exactly the lowest level in use, 10; LOW LEVEL below sits just under it at 9.
const UserFields kAlexSample{"ALEX SAMPLE", "", "05/21/70", 10};

// The four on the board who do not.
const UserFields kJuneBug{"JUNE BUG", "", "06/03/70", 50};
const UserFields kPatPast{"PAT PAST", "", "05/01/80", 20};
const UserFields kLowLevel{"LOW LEVEL", "", "05/03/75", 9};
// Shares the day number 21 with two users who do show, so only the month keeps this one out.
const UserFields kAprilShower{"APRIL SHOWER", "", "04/21/70", 10};

}  // namespace

std::vector<UserFields> LakesideUsers() {
  return {kRichardRoe, kJohnDoe, kJuneBug,  kMaryMajor,   kPatPast,
          kLowLevel,   kJaneDoe, kAprilShower, kAlexSample};
}

std::vector<UserFields> LakesideListedUsers() {
  return {kRichardRoe, kJohnDoe, kMaryMajor, kJaneDoe, kAlexSample};
}

// Each entry fails for its own reason. ED OTHER, for instance, has today's month and day and a
// sufficient level, so only the dashes in the date exclude him.
std::vector<UserFields> LakesideUnlistedUsers() {
  return {
      kJuneBug,
      kPatPast,
      kLowLevel,
      kAprilShower,
      {"ANN OTHER", "Ann", "01/15/60", 50},
      {"BOB OTHER", "Bob", "05/01/66", 50},
      {"CY OTHER", "Cy", "05/02/71", 50},
      {"DI OTHER", "Di", "05/03/80", 9},
      {"ED OTHER", "Ed", "05-03-80", 50},
      {"FAY OTHER", "Fay", "06/21/77", 50},
      {"GUS OTHER", "Gus", "12/31/99", 50},
      {"", "", "", 0},
  };
}

LakesideCodes::LakesideCodes(bool colour) {
  auto code = [colour](const char* c) { return colour ? std::string(c) : std::string(); };
  accent = code("@X0A");
  title = code("@X0B");
  text = code("@X09");
  leader = code("@X08");
  no_party = code("@X0C");
  frown = code("@X0D");
}

// The day's text takes the title colour, and the leader code returns before the second frame so
// that both frames match.
std::string LakesideCodes::DayHeading(std::size_t blanks, const std::string& day) const {
  const std::string frame = "\xC4\xC4\xC4\xC4\xC4\xC4";
  return Indented(blanks, leader + frame + " " + title + "May " + day + leader + " " + frame);
}

std::vector<std::string> LakesideCodes::DayBlock(std::size_t blanks, const std::string& day,
                                                 std::size_t name_blanks,
                                                 const std::vector<std::string>& names) const {
  std::vector<std::string> lines = {DayHeading(blanks, day), ""};
  for (const std::string& name : names) lines.push_back(Indented(name_blanks, text + name));
  lines.push_back("");
  return lines;
}

std::vector<std::string> LakesideHeading(bool colour) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines;
  // This extra line moves everything after it down by one, so a line index that fits the plain
  // bulletin is one short in the coloured one.
  if (colour) lines.push_back("@CLS@@MOREON@");
  std::vector<std::string> heading = {
      Indented(2, c.accent + RuleText()),
      Indented(24, c.title + "Today's birthdays on " + c.accent + "Lakeside BBS"),
      Indented(30, c.text + "Friday, May 03, 1996"),
      Indented(2, c.accent + RuleText()),
      "",
  };
  lines.insert(lines.end(), heading.begin(), heading.end());
  return lines;
}

std::vector<std::string> LakesideHeadLines(bool colour) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines = LakesideHeading(colour);
  std::vector<std::string> today = {
      Indented(12, c.title + "JANE DOE" + c.leader + kDots33 + c.text + "Happy birthday!"),
      Indented(12, c.title + "JOHN DOE" + c.leader + kDots33 + c.text + "Happy birthday!"),
      "",
      Indented(31, c.accent + "2" + c.text + " birthdays today!"),
      "",
  };
  lines.insert(lines.end(), today.begin(), today.end());
  return lines;
}

std::vector<std::string> LakesideMonthHeading(bool colour, bool whole_month) {
  const LakesideCodes c(colour);
  // The blanks centre both wordings on column 40: 25 before 30 characters, or 20 before 40. Colour
  // codes are not counted in these widths.
  return {
      Indented(2, c.accent + RuleText()),
      whole_month
          ? Indented(25, c.accent + "May" + c.title + " birthdays for " + c.accent + "Lakeside BBS")
          : Indented(20, c.title + "Remaining " + c.accent + "May" + c.title + " birthdays for " +
                             c.accent + "Lakeside BBS"),
      Indented(2, c.accent + RuleText()),
      "",
  };
}

std::string LakesideBulletin(bool colour, bool whole_month) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines = LakesideHeadLines(colour);
  for (const std::string& line : LakesideMonthHeading(colour, whole_month)) lines.push_back(line);
  // Without colour codes the headings are 21 and 22 columns wide, so 30 and 29 blanks make both
  // end at column 51.
  for (const auto& day : {c.DayBlock(30, "9th", 35, {"MARY MAJOR"}),
                          c.DayBlock(29, "21st", 35, {"ALEX SAMPLE", "RICHARD ROE"})}) {
    lines.insert(lines.end(), day.begin(), day.end());
  }
  // Three is MARY MAJOR, ALEX SAMPLE and RICHARD ROE. The flag changes the wording only; today's
  // two are not added for the whole month.
  lines.push_back(whole_month
                      ? Indented(29, c.accent + "3" + c.text + " birthdays this month!")
                      : Indented(26, c.accent + "3" + c.text + " birthdays left this month!"));
  lines.push_back("");
  for (const std::string& line : FooterLines(colour)) lines.push_back(line);
  return CrLfLines(lines);
}

std::string SuccessConsole(const ProgramUnderTest& program, const std::string& backup, int records,
                           const std::string& bulletin_path) {
  // The progress line is expected in its final state, all records done, and needs its line end
  // added here. An empty backup name drops the whole notice, its leading empty line included.
  return ConsoleUpToMemoryLine(program) + (backup.empty() ? "" : BackupNotice(backup)) +
         ScanStart() + ProgressLine(records, records) + "\r\n" + ClosingReport(bulletin_path);
}
