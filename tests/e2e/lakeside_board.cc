#include "e2e/lakeside_board.h"

#include "e2e/expected_text.h"

namespace {
const std::string kDots33(33, '.');
}  // namespace

std::vector<UserSpec> LakesideUsers() {
  return {
      {"RICHARD ROE", "Rich", "05/21/58", 30}, {"JOHN DOE", "Johnny", "05/03/60", 10},
      {"JUNE BUG", "", "06/03/70", 50},        {"MARY MAJOR", "Mary", "05/09/61", 0},
      {"PAT PAST", "", "05/01/80", 20},        {"LOW LEVEL", "", "05/03/75", 9},
      {"JANE DOE", "Janie", "05/03/61", 255},  {"APRIL SHOWER", "", "04/21/70", 10},
      {"ALEX SAMPLE", "", "05/21/70", 10},
  };
}

std::string WorkedExampleBulletin(bool colour) {
  auto code = [colour](const char* c) { return colour ? std::string(c) : std::string(); };
  const std::string accent = code("@X0A"), title = code("@X0B"), text = code("@X09"),
                    leader = code("@X08");
  const std::string frame = "\xC4\xC4\xC4\xC4\xC4\xC4";
  std::vector<std::string> lines;
  if (colour) lines.push_back("@CLS@@MOREON@");
  std::vector<std::string> body = {
      Indented(2, accent + RuleText()),
      Indented(24, title + "Today's birthdays on " + accent + "Lakeside BBS"),
      Indented(30, text + "Friday, May 03, 1996"),
      Indented(2, accent + RuleText()),
      "",
      Indented(12, title + "JANE DOE" + leader + kDots33 + text + "Happy birthday!"),
      Indented(12, title + "JOHN DOE" + leader + kDots33 + text + "Happy birthday!"),
      "",
      Indented(31, accent + "2" + text + " birthdays today!"),
      "",
      Indented(2, accent + RuleText()),
      Indented(20, title + "Remaining " + accent + "May" + title + " birthdays for " + accent +
                       "Lakeside BBS"),
      Indented(2, accent + RuleText()),
      "",
      Indented(30, leader + frame + " " + title + "May 9th" + leader + " " + frame),
      "",
      Indented(35, text + "MARY MAJOR"),
      "",
      Indented(29, leader + frame + " " + title + "May 21st" + leader + " " + frame),
      "",
      Indented(35, text + "ALEX SAMPLE"),
      Indented(35, text + "RICHARD ROE"),
      "",
      Indented(26, accent + "3" + text + " birthdays left this month!"),
      "",
  };
  lines.insert(lines.end(), body.begin(), body.end());
  for (const std::string& line : FooterLines(colour)) lines.push_back(line);
  return CrLfLines(lines);
}

std::string SuccessConsole(const ProgramUnderTest& program, const std::string& backup, int records,
                           const std::string& bulletin_path) {
  return ConsoleUpToMemoryLine(program) + (backup.empty() ? "" : BackupNotice(backup)) +
         ScanStart() + ProgressLine(records, records) + "\r\n" + ClosingReport(bulletin_path);
}
