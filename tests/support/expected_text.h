// The texts the end-to-end tests expect: console lines of a run and
// bulletin lines, written out literally (blanks counted by hand) so that a
// test states the bytes it wants.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/board.h"

// Seventy-six bytes 0xC4, the bulletin's rule.
std::string RuleText();

// `count` blanks followed by `text`: Indented(2, "ab") == "  ab".
std::string Indented(std::size_t count, const std::string& text);

// `text` with `overlay` written over it from 1-based `column`, extending
// it where the overlay reaches past its end.
std::string Overwritten(std::string text, std::size_t column, const std::string& overlay);

// The progress line as a log shows it after `counter` records of `total`
// ("Processing user record: 12    of 12"); counter 0 shows no counter.
std::string ProgressLine(int counter, int total);

// What a run prints up to and including the free-memory line, with the
// configuration file shown as `config_path`:
//   banner, "", "Config file:  <path>", "", "Allocated memory:  128000 bytes."
std::string ConsoleUpToMemoryLine(const ProgramUnderTest& program,
                                  const std::string& config_path = "candles.cfg");

// The backup notice: an empty line, then "Creating backup file <name>.".
std::string BackupNotice(const std::string& backup_name);

// The scan's first lines: "", "Press any key to abort.", and the empty line
// above the progress line.
std::string ScanStart();

// The closing report: an empty line, then "Created bulletin file <path>.".
std::string ClosingReport(const std::string& bulletin_path);

// The lines of CR LF ended `text`, without their line ends; bytes after the
// last CR LF form a last element of their own.
std::vector<std::string> SplitCrLf(const std::string& text);

// Line `index` (from 0) of CR LF ended `text`, or "(no line N)" when the
// text has fewer lines, so that a short file fails a comparison instead of
// reading past the end.
std::string LineAt(const std::string& text, std::size_t index);

// The section of a bulletin under the heading whose title line holds
// `title` ("Today's birthdays on", " birthdays for "): the lines after the
// rule that closes the heading, up to the next rule (the next heading's or
// the footer's). A bulletin without the heading gives {"(no heading
// <title>)"}, so that a comparison fails.
std::vector<std::string> SectionUnder(const std::string& bulletin, const std::string& title);

// The first line that is not empty of the section under `title`
// (SectionUnder), or "(nothing under <title>)".
std::string FirstLineUnder(const std::string& bulletin, const std::string& title);

// The footer's three lines, colour off or on.
std::vector<std::string> FooterLines(bool colour);

// What the system says of a failed file operation, in the words of the
// program's own system (Linux's strerror, Windows' messages).
enum class HostSays { kNotFound, kPathNotFound, kIsDirectory, kReadOnly, kAccessDenied };
std::string HostWords(const ProgramUnderTest& program, HostSays says);

// The reason of a user file whose last record is cut short.
std::string EndsInsideRecord(const ProgramUnderTest& program);

// The line a run writes on standard error for a failure on the file at
// `relative` under the board root `root`, with the reason `why`:
//   "candles5: /tmp/candles-e2e-x/bbs/mwork/users.dat: No such file or directory\n"
// A Windows program under wine names the file as Windows does
// ("Z:\tmp\candles-e2e-x\bbs\mwork\users.dat").
std::string ReasonLine(const ProgramUnderTest& program, const std::string& root,
                       const std::string& relative, const std::string& why);
