// The board of the bulletin's worked example (Friday, 3 May 1996, Lakeside
// BBS, colour off, remaining days of the month): its five users whose
// birthdays show, and the console log they give (the bulletin is the one of
// e2e/lakeside_board.h, WorkedExampleBulletin(false)).
#pragma once

#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/expected_text.h"
#include "e2e/lakeside_board.h"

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

// The console log of a complete run over `total` records with no previous
// bulletin.
inline std::string WorkedExampleLog(const ProgramUnderTest& program, int total) {
  return ConsoleUpToMemoryLine(program) + ScanStart() + CrLfLines({ProgressLine(total, total)}) +
         ClosingReport("BDAY.TXT");
}
