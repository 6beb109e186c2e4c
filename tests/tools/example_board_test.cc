// The example board under example/: its user files are what candles-mkusers
// makes of example/users.txt, its list greets someone on every day of the
// year, and both programs run on a copy of it on any day.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"

#ifndef MKUSERS_PATH
#error "MKUSERS_PATH must name the built candles-mkusers"
#endif
#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree"
#endif

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(CANDLES_SOURCE_DIR) + "/example";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An ASSERT cannot be used in a function that returns a value, so a missing file records a
  // failure and reads as empty text.
  EXPECT_TRUE(in) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // For " ab " the first and last kept positions are 1 and 2, giving a length of 2. The check
  // above covers text that is all blanks, where there is no such position.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct ListedUser {
  std::string real_name, alias, birth_date;
  int level;
};

// The users of example/users.txt, read here on their own terms: fields
// between '|', blanks around them dropped, '#' lines and blank lines skipped.
std::vector<ListedUser> ExampleUsers() {
  std::vector<ListedUser> users;
  std::istringstream lines(ReadFile(kExample + "/users.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    // An empty field between two bars is kept, so a user may lack an alias, but nothing is added
    // after a bar that ends the line.
    for (std::string field; std::getline(parts, field, '|');) fields.push_back(Trim(field));
    EXPECT_EQ(fields.size(), 4u) << line;
    // The failure is already recorded; skipping the line keeps the indexing below within bounds.
    if (fields.size() != 4) continue;
    users.push_back({fields[0], fields[1], fields[2], std::stoi(fields[3])});
  }
  return users;
}

// Line `number` (from 1) of a CR LF configuration file.
std::string ConfigLine(const std::string& path, int number) {
  std::istringstream lines(ReadFile(path));
  std::string line;
  for (int i = 0; i < number; ++i) std::getline(lines, line, '\n');
  // Splitting at '\n' leaves the '\r' of the CR LF on the line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct ExampleBoard {
  const char* edition;
  const ProgramUnderTest& (*program)();
  const char* directory;  // relative to example/: "" or "board10"
};
// The programs are held as functions, not called here, so their paths are not looked up until a
// test runs.
const ExampleBoard kBoards[] = {{"5", Candles5, ""}, {"10", Candles10, "board10"}};

// An empty directory adds no slash of its own: "mwork/users.dat" under "example" becomes
// "example/mwork/users.dat" or "example/board10/mwork/users.dat".
std::string BoardPath(const std::string& root, const ExampleBoard& board, const std::string& name) {
  return root + (*board.directory ? std::string("/") + board.directory : "") + "/" + name;
}

TEST(ExampleBoardTest, UserFilesRegenerateByteForByte) {
  TempBoard scratch;
  for (const ExampleBoard& board : kBoards) {
    // Both editions write into the same scratch directory, so the edition in the name keeps their
    // outputs apart.
    std::string made = std::string("users") + board.edition + ".dat";
    RunResult run = RunCandles(MKUSERS_PATH, scratch.Root(),
                               {"--edition", board.edition, "--output", made, kExample + "/users.txt"},
                               "2000-01-01 00:00:00");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    std::string committed = ReadFile(BoardPath(kExample, board, "mwork/users.dat"));
    EXPECT_EQ(scratch.Read(made), committed)
        << BoardPath("example", board, "mwork/users.dat")
        << " is not what candles-mkusers makes of example/users.txt; regenerate it";
  }
}

TEST(ExampleBoardTest, ListGreetsSomeoneOnEveryDayOfTheYear) {
  std::vector<ListedUser> users = ExampleUsers();
  for (const ExampleBoard& board : kBoards) {
    // The minimum level is the sixth line of the configuration.
    int min_level = std::stoi(ConfigLine(BoardPath(kExample, board, "candles.cfg"), 6));
    std::set<std::string> greeted_days;
    for (const ListedUser& user : users) {
      // Keeps month and day and drops the year: "05/03/60" becomes "05/03". Users below the
      // board's level do not count towards a day.
      if (user.level >= min_level) greeted_days.insert(user.birth_date.substr(0, 5));
    }
    // February has 29 days here, so the list must hold a leap-day user as well.
    static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= kDaysInMonth[month - 1]; ++day) {
        char key[32];
        std::snprintf(key, sizeof key, "%02d/%02d", month, day);
        EXPECT_TRUE(greeted_days.count(key)) << "nobody of level " << min_level << " or more on " << key;
      }
    }
  }
}

// Both boards of a copy of example/, run on one day: the candles5 board
// (real names, colour, the whole month) and the candles10 board (aliases,
// no colour, the remaining days).
class ExampleBoardRunTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Days, ExampleBoardRunTest,
                         ::testing::Values("2024-01-01", "2024-02-29", "2023-02-28", "2024-07-31",
                                           "2025-12-31"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names, so "2024-02-29" becomes "20240229".
                           std::erase(name, '-');
                           return name;
                         });

// Runs each program on a copied board, then works out from users.txt who should appear and
// searches the bulletin for those names and counts. It checks for expected text only, not for the
// absence of other users.
TEST_P(ExampleBoardRunTest, GreetsTodaysUsersAndListsTheMonth) {
  std::string date = GetParam();
  // "2024-02-29" becomes "02/29", the form in which birth dates begin.
  std::string month_day = date.substr(5, 2) + "/" + date.substr(8, 2);
  TempBoard scratch;
  // The run writes its bulletin into the board's directory, so it works on a copy and leaves the
  // source tree unchanged.
  fs::copy(kExample, scratch.Path("example"), fs::copy_options::recursive);
  std::vector<ListedUser> users = ExampleUsers();

  for (const ExampleBoard& board : kBoards) {
    bool aliases = board.edition == std::string("10");
    std::string work_dir = BoardPath(scratch.Path("example"), board, "");
    // An empty name leaves a trailing slash on the path, which is removed here.
    work_dir.pop_back();
    // The board check finds nothing to fix on the example boards.
    RunResult check = RunCandles(board.program().path, work_dir, {"--check"}, date + " 08:00:00");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_TRUE(check.output.ends_with("\nok\n")) << check.output;

    RunResult run = RunCandles(board.program().path, work_dir, {}, date + " 08:00:00");
    // Stops the test here, since the bulletin read next would be missing or not this run's.
    ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
    std::string bulletin = ReadFile(work_dir + "/BDAY.TXT");

    int min_level = std::stoi(ConfigLine(work_dir + "/candles.cfg", 6));
    int today = 0, month = 0;
    for (const ListedUser& user : users) {
      const std::string& name = aliases ? user.alias : user.real_name;
      bool born_today = user.birth_date.substr(0, 5) == month_day;
      bool this_month = user.birth_date.substr(0, 2) == month_day.substr(0, 2);
      // Days are two digits, so comparing them as text orders them as numbers. Only the candles10
      // board drops today and earlier days. On 2023-02-28 a user born on 02/29 still counts as
      // left, because "29" sorts after "28".
      bool listed_in_month = this_month && (!aliases || user.birth_date.substr(3, 2) > month_day.substr(3));
      if (born_today && user.level >= min_level) {
        ++today;
        // Today's line: the name, then its dot leader (a colour code between
        // them on the colour board).
        std::string leader = aliases ? name + "...." : name + "@X08....";
        EXPECT_NE(bulletin.find(leader), std::string::npos) << board.directory << " " << name;
      }
      // No level test here: the month's count includes users too low to be greeted today.
      if (listed_in_month) ++month;
    }
    // Without anyone born today the name checks above would pass having compared nothing; the test
    // that every day has someone makes this hold.
    ASSERT_GT(today, 0);
    std::string today_line = std::to_string(today) + (aliases ? "" : "@X09") + " birthday" +
                             (today == 1 ? "" : "s") + " today!";
    EXPECT_NE(bulletin.find(today_line), std::string::npos) << today_line << "\n" << bulletin;
    // On the 31st nobody is left in the month, so the candles10 board must show the no-parties
    // line instead of a zero count.
    std::string month_line =
        aliases ? (month == 0 ? std::string("- no parties left this month :( -")
                              : std::to_string(month) + " birthday" + (month == 1 ? "" : "s") +
                                    " left this month!")
                : std::to_string(month) + "@X09 birthday" + (month == 1 ? "" : "s") + " this month!";
    EXPECT_NE(bulletin.find(month_line), std::string::npos) << month_line << "\n" << bulletin;
  }
}

}  // namespace
