/*
 * Builds the exact bytes and console text that a run on the sample board is expected to give. The
 * user list is the input; the heading and month lines are written out by hand to match it, not
 * computed from it, so a changed user means changing those lines too. Both colour variants share
 * one set of lines, because the codes turn into empty strings when colour is off.
 */
#include "e2e/lakeside_board.h"

#include "e2e/expected_text.h"

namespace {
// Pads an eight-letter name to 41 columns: 8 + 33.
const std::string kDots33(33, '.');
}  // namespace

// JOHN DOE precedes JANE DOE and RICHARD ROE precedes ALEX SAMPLE here, the reverse of the
// bulletin, so a run that fails to sort is caught.
std::vector<UserSpec> LakesideUsers() {
  return {
      {"RICHARD ROE", "Rich", "05/21/58", 30}, {"JOHN DOE", "Johnny", "05/03/60", 10},
      {"JUNE BUG", "", "06/03/70", 50},        {"MARY MAJOR", "Mary", "05/09/61", 0},
      {"PAT PAST", "", "05/01/80", 20},        {"LOW LEVEL", "", "05/03/75", 9},
      {"JANE DOE", "Janie", "05/03/61", 255},  {"APRIL SHOWER", "", "04/21/70", 10},
      {"ALEX SAMPLE", "", "05/21/70", 10},
  };
}

LakesideCodes::LakesideCodes(bool colour) {
  auto code = [colour](const char* c) { return colour ? std::string(c) : std::string(); };
  accent = code("@X0A");
  title = code("@X0B");
  text = code("@X09");
  leader = code("@X08");
}

// The caller picks the blanks by visible width, codes not counted: "9th" takes 30, the one
// character longer "21st" takes 29.
std::string LakesideCodes::DayHeading(std::size_t blanks, const std::string& day) const {
  const std::string frame = "\xC4\xC4\xC4\xC4\xC4\xC4";
  return Indented(blanks, leader + frame + " " + title + "May " + day + leader + " " + frame);
}

std::vector<std::string> LakesideHeadLines(bool colour) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines;
  // With colour on, every later line moves down by one.
  if (colour) lines.push_back("@CLS@@MOREON@");
  std::vector<std::string> head = {
      Indented(2, c.accent + RuleText()),
      Indented(24, c.title + "Today's birthdays on " + c.accent + "Lakeside BBS"),
      Indented(30, c.text + "Friday, May 03, 1996"),
      Indented(2, c.accent + RuleText()),
      "",
      Indented(12, c.title + "JANE DOE" + c.leader + kDots33 + c.text + "Happy birthday!"),
      Indented(12, c.title + "JOHN DOE" + c.leader + kDots33 + c.text + "Happy birthday!"),
      "",
      Indented(31, c.accent + "2" + c.text + " birthdays today!"),
      "",
  };
  lines.insert(lines.end(), head.begin(), head.end());
  return lines;
}

std::string WorkedExampleBulletin(bool colour) {
  const LakesideCodes c(colour);
  std::vector<std::string> lines = LakesideHeadLines(colour);
  std::vector<std::string> month = {
      Indented(2, c.accent + RuleText()),
      Indented(20, c.title + "Remaining " + c.accent + "May" + c.title + " birthdays for " +
                       c.accent + "Lakeside BBS"),
      Indented(2, c.accent + RuleText()),
      "",
      c.DayHeading(30, "9th"),
      "",
      Indented(35, c.text + "MARY MAJOR"),
      "",
      c.DayHeading(29, "21st"),
      "",
      Indented(35, c.text + "ALEX SAMPLE"),
      Indented(35, c.text + "RICHARD ROE"),
      "",
      Indented(26, c.accent + "3" + c.text + " birthdays left this month!"),
      "",
  };
  lines.insert(lines.end(), month.begin(), month.end());
  for (const std::string& line : FooterLines(colour)) lines.push_back(line);
  return CrLfLines(lines);
}

// The progress line is expected at its end, so `records` serves as both count and total.
std::string SuccessConsole(const ProgramUnderTest& program, const std::string& backup, int records,
                           const std::string& bulletin_path) {
  return ConsoleUpToMemoryLine(program) + (backup.empty() ? "" : BackupNotice(backup)) +
         ScanStart() + ProgressLine(records, records) + "\r\n" + ClosingReport(bulletin_path);
}
