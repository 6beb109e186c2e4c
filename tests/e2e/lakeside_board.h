// The board of the bulletin's worked example, Lakeside BBS on Friday 3 May
// 1996, and what a run on it gives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "e2e/board.h"

// The users of the worked example (JANE DOE and JOHN DOE born today, MARY
// MAJOR on the 9th, ALEX SAMPLE and RICHARD ROE on the 21st), in no
// particular order, with others that must not show under WholeMonth R: a
// past day of May, a user born today below level 10, and other months.
// Nine records.
std::vector<UserSpec> LakesideUsers();

// The colour codes of the bulletin's slots, empty with colour off.
struct LakesideCodes {
  explicit LakesideCodes(bool colour);
  std::string accent, title, text, leader;

  // A day heading of May ("9th") after `blanks` blanks.
  std::string DayHeading(std::size_t blanks, const std::string& day) const;
};

// The lines every bulletin of the board starts with: the first line with
// colour on, the heading and today's section (JANE DOE, JOHN DOE), up to
// and including the empty line after it.
std::vector<std::string> LakesideHeadLines(bool colour);

// The worked example's bulletin for LakesideUsers() under the default
// ConfigSpec (WholeMonth R, month section on), colour off or on; every line
// with the blanks the example gives it.
std::string WorkedExampleBulletin(bool colour);

// The console of a run that writes the bulletin with the default
// configuration path: `backup` is the backup name when the previous
// bulletin was kept, or empty; `records` the number of user records.
std::string SuccessConsole(const ProgramUnderTest& program, const std::string& backup, int records,
                           const std::string& bulletin_path = "BDAY.TXT");
