// The board of the bulletin's worked example (Friday, 3 May 1996, Lakeside
// BBS, colour off, remaining days of the month): its five users whose
// birthdays show, and the bulletin and console log they give.
#pragma once

#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/expected_text.h"

// Today and the days after it in May; the order the lists do not sort by.
inline std::vector<UserSpec> WorkedExampleUsers() {
  return {
      {"JOHN DOE", "Johnny", "05/03/61", 10},   {"RICHARD ROE", "Rick", "05/21/58", 3},
      {"MARY MAJOR", "Mary", "05/09/61", 0},    {"JANE DOE", "Jane", "05/03/70", 12},
      {"ALEX SAMPLE", "Alex", "05/21/70", 10},
  };
}

// Users the example's bulletin must not show: other months, earlier days
// of May, today below the lowest level, a date without its slashes.
inline std::vector<UserSpec> UnlistedUsers() {
  return {
      {"ANN OTHER", "Ann", "01/15/60", 50},   {"BOB OTHER", "Bob", "05/01/66", 50},
      {"CY OTHER", "Cy", "05/02/71", 50},     {"DI OTHER", "Di", "05/03/80", 9},
      {"ED OTHER", "Ed", "05-03-80", 50},     {"FAY OTHER", "Fay", "06/21/77", 50},
      {"GUS OTHER", "Gus", "12/31/99", 50},   {"", "", "", 0},
  };
}

inline std::string WorkedExampleBulletin() {
  std::string frame(6, '\xC4');
  return CrLfLines({
             Indented(2, RuleText()),
             Indented(24, "Today's birthdays on Lakeside BBS"),
             Indented(30, "Friday, May 03, 1996"),
             Indented(2, RuleText()),
             "",
             Indented(12, "JANE DOE" + std::string(33, '.') + "Happy birthday!"),
             Indented(12, "JOHN DOE" + std::string(33, '.') + "Happy birthday!"),
             "",
             Indented(31, "2 birthdays today!"),
             "",
             Indented(2, RuleText()),
             Indented(20, "Remaining May birthdays for Lakeside BBS"),
             Indented(2, RuleText()),
             "",
             Indented(30, frame + " May 9th " + frame),
             "",
             Indented(35, "MARY MAJOR"),
             "",
             Indented(29, frame + " May 21st " + frame),
             "",
             Indented(35, "ALEX SAMPLE"),
             Indented(35, "RICHARD ROE"),
             "",
             Indented(26, "3 birthdays left this month!"),
             "",
         }) +
         CrLfLines(FooterLines(false));
}

// The console log of a complete run over `total` records with no previous
// bulletin.
inline std::string WorkedExampleLog(const ProgramUnderTest& program, int total) {
  return ConsoleUpToMemoryLine(program) + ScanStart() + CrLfLines({ProgressLine(total, total)}) +
         ClosingReport("BDAY.TXT");
}
