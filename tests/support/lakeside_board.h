// The Lakeside board, the board most tests run on: Lakeside BBS on Friday,
// 3 May 1996, with its users, its configuration (ConfigLines{}, colour off,
// the remaining days of the month) and the bulletin and console a run on it
// gives. The end-to-end, terminal, valgrind and bulletin-layout tests and
// the preview's inputs (tests/view/data) all take the board from here.
//
// Five users show in its bulletin: JANE DOE and JOHN DOE born today, MARY
// MAJOR on the 9th, ALEX SAMPLE and RICHARD ROE on the 21st.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/board.h"

// The board's user file: the five users who show, in no particular order,
// with four that must not show while only the remaining days are listed: a
// past day of May, a user born today below level 10, and other months.
// Nine records.
std::vector<UserFields> LakesideUsers();

// The five users who show, in an order the lists do not sort by.
std::vector<UserFields> LakesideListedUsers();

// Users the board's bulletin must not show: the four of LakesideUsers()
// and more of the same kinds (other months, earlier days of May, today
// below the lowest level), a date without its slashes and an all-zero
// record.
std::vector<UserFields> LakesideUnlistedUsers();

// The colour codes of the bulletin's slots; all empty with colour off.
struct LakesideCodes {
  explicit LakesideCodes(bool colour);
  std::string accent, title, text, leader, no_party, frown;

  // A day heading of May ("9th") after `blanks` blanks.
  std::string DayHeading(std::size_t blanks, const std::string& day) const;

  // A day of the month section: its heading after `blanks` blanks, an
  // empty line, each name in the text colour after `name_blanks` blanks,
  // and an empty line.
  std::vector<std::string> DayBlock(std::size_t blanks, const std::string& day,
                                    std::size_t name_blanks,
                                    const std::vector<std::string>& names) const;
};

// The first line (with colour on only) and the heading: rule, "Today's
// birthdays on Lakeside BBS", the date line, rule and an empty line.
std::vector<std::string> LakesideHeading(bool colour);

// LakesideHeading, then today's section (JANE DOE, JOHN DOE), up to and
// including the empty line after it: the lines every bulletin of the board
// starts with.
std::vector<std::string> LakesideHeadLines(bool colour);

// The month section's heading: rule, "Remaining May birthdays for Lakeside
// BBS" (or "May birthdays for Lakeside BBS" for the whole month), rule and
// an empty line.
std::vector<std::string> LakesideMonthHeading(bool colour, bool whole_month);

// The whole bulletin when today's list holds JANE DOE and JOHN DOE and the
// month lists MARY MAJOR on the 9th and ALEX SAMPLE and RICHARD ROE on the
// 21st: what a run on LakesideUsers() gives under ConfigLines{} (the
// remaining days), colour off or on; with `whole_month`, the same lists
// under the whole month's wording.
std::string LakesideBulletin(bool colour, bool whole_month = false);

// The console of a run that writes the bulletin with the default
// configuration path: `backup` is the backup name when the previous
// bulletin was kept, or empty; `records` the number of user records.
std::string SuccessConsole(const ProgramUnderTest& program, const std::string& backup, int records,
                           const std::string& bulletin_path = "BDAY.TXT");
