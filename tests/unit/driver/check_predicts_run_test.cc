// The board check foretells the run: on boards made from a seeded
// generator (the configuration, the bulletin's name, its folder, the
// previous bulletin, the older backup and the user file each in one of the
// states a board meets), --check on one copy of a board and a real run on
// another agree. The check says "ok" exactly when the run writes its
// bulletin, and when the run fails, the check named that failure among its
// problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "unit/driver/program_end.h"
#include "host/memory/memory_host.h"
#include "mkusers/user_record_writer.h"
#include "unit/memory_board.h"

namespace {

enum class Config { kGood, kAbsent, kFolder, kReadOnly, kUnreadable, kLfAlone, kBadLine8, kEnd };
enum class Folder { kPresent, kMissing, kReadOnly, kSticky, kEnd };
// What stands at the previous bulletin's name, and at the older backup's.
enum class Entry { kNone, kFile, kReadOnly, kFolder, kAnotherAccounts, kEnd };
enum class Users { kPresent, kMissing, kFolder, kUnreadable, kNoMainDirectory, kEnd };

// The bulletin's names: in the folder "txt", which the board's Folder
// describes, or elsewhere.
struct BulletinName {
  const char* configured;  // line 1
  const char* on_disk;     // the host path of a previous bulletin
  const char* backup;      // the host path of an older backup
};
constexpr BulletinName kBulletinNames[] = {
    {"txt\\BDAY.TXT", "txt/BDAY.TXT", "txt/BDAY.BAK"},
    {"txt\\bday.txt", "txt/BDAY.TXT", "txt/BDAY.BAK"},  // found in another letter case
    {"txt\\BDAY.BAK", "txt/BDAY.BAK", nullptr},         // its own backup
    {"txt\\NEW.bak", "txt/NEW.bak", nullptr},
    {"txt\\B", "txt/B", "txBAK"},    // the backup would be outside the folder
    {"txt\\BT", "txt/BT", "txBAK"},
    {"BDAY.TXT", "BDAY.TXT", "BDAY.BAK"},  // in the working directory
    {"B", "B", "BAK"},
    {"nodir\\BDAY.TXT", nullptr, nullptr},
};

struct Board {
  Config config;
  int bulletin;  // into kBulletinNames
  Folder folder;
  Entry previous;
  Entry older;
  Users users;

  std::string Describe() const {
    std::ostringstream out;
    out << "config " << static_cast<int>(config) << ", bulletin "
        << kBulletinNames[bulletin].configured << ", folder " << static_cast<int>(folder)
        << ", previous " << static_cast<int>(previous) << ", older " << static_cast<int>(older)
        << ", users " << static_cast<int>(users);
    return out.str();
  }
};

template <typename E>
E Pick(std::mt19937& random) {
  return static_cast<E>(std::uniform_int_distribution<int>(0, static_cast<int>(E::kEnd) - 1)(random));
}

Board RandomBoard(std::mt19937& random) {
  Board board;
  // Most boards have a good configuration, a folder and a user file, so
  // that every state of the others is reached often, and good boards too.
  board.config = std::bernoulli_distribution(0.6)(random) ? Config::kGood : Pick<Config>(random);
  board.bulletin = std::uniform_int_distribution<int>(0, std::size(kBulletinNames) - 1)(random);
  board.folder = std::bernoulli_distribution(0.4)(random) ? Folder::kPresent : Pick<Folder>(random);
  board.previous = Pick<Entry>(random);
  board.older = Pick<Entry>(random);
  board.users = std::bernoulli_distribution(0.75)(random) ? Users::kPresent : Pick<Users>(random);
  return board;
}

// The unit tests' board configuration (unit/memory_board.h) with this
// board's bulletin name and faults.
std::string BoardConfigText(const Board& board) {
  ConfigLines lines;
  lines.bulletin_path = kBulletinNames[board.bulletin].configured;
  if (board.users == Users::kNoMainDirectory) lines.main_dir = "gone";
  if (board.config == Config::kBadLine8) lines.month_section = "maybe";
  std::string text = ConfigText(lines);
  if (board.config == Config::kLfAlone) std::erase(text, '\r');
  return text;
}

void Put(MemoryHost& host, const std::string& path, Entry entry, const std::string& bytes) {
  switch (entry) {
    case Entry::kNone:
    case Entry::kEnd:
      return;
    case Entry::kFolder:
      host.MakeDirectory(path);
      return;
    case Entry::kFile:
    case Entry::kReadOnly:
    case Entry::kAnotherAccounts:
      host.WriteFile(path, bytes);
      host.SetReadOnly(path, entry == Entry::kReadOnly);
      host.SetOwnedByAnotherAccount(path, entry == Entry::kAnotherAccounts);
      return;
  }
}

void Build(MemoryHost& host, const Board& board) {
  host.SetClock({1996, 5, 3, 5});
  if (board.config != Config::kAbsent) {
    if (board.config == Config::kFolder) {
      host.MakeDirectory("candles.cfg");
    } else {
      host.WriteFile("candles.cfg", BoardConfigText(board));
      host.SetReadOnly("candles.cfg", board.config == Config::kReadOnly);
      host.SetUnreadable("candles.cfg", board.config == Config::kUnreadable);
    }
  }
  const std::vector<UserFields> users = {{"JOHN DOE", "", "05/03/60", 10},
                                         {"MAY BIRD", "", "05/09/70", 10},
                                         {"JUNE BUG", "", "06/03/70", 50}};
  host.MakeDirectory("bbs/mwork");
  switch (board.users) {
    case Users::kPresent:
      host.WriteFile(kBoardUsersPath, EditionUserFile(kEdition5xx, users));
      break;
    case Users::kFolder:
      host.MakeDirectory(kBoardUsersPath);
      break;
    case Users::kUnreadable:
      host.WriteFile(kBoardUsersPath, EditionUserFile(kEdition5xx, users));
      host.SetUnreadable(kBoardUsersPath, true);
      break;
    case Users::kMissing:
    case Users::kNoMainDirectory:
    case Users::kEnd:
      break;
  }
  const BulletinName& name = kBulletinNames[board.bulletin];
  if (board.folder != Folder::kMissing) host.MakeDirectory("txt");
  // Nothing stands in a folder that is missing.
  auto can_stand = [&](const char* path) {
    return path != nullptr && (board.folder != Folder::kMissing ||
                               !std::string_view(path).starts_with("txt/"));
  };
  if (can_stand(name.on_disk)) Put(host, name.on_disk, board.previous, "last night's\r\n");
  if (can_stand(name.backup)) Put(host, name.backup, board.older, "the night before\r\n");
  // Made read-only or sticky once the entries in it are there.
  host.SetReadOnly("txt", board.folder == Folder::kReadOnly);
  host.SetStickyFolder("txt", board.folder == Folder::kSticky);
}

struct Ran {
  int exit_code = -1;
  std::string console;
  std::string errors;
};

Ran RunBoard(const Board& board, bool check) {
  MemoryHost host;
  Build(host, board);
  const char* run_argv[] = {"candles5", nullptr};
  const char* check_argv[] = {"candles5", "--check", nullptr};
  MemoryRun run = RunOnMemoryHost(host, [&] {
    return check ? unit::EndedAs(host, RunProgram(kEdition5xx, host, 2, check_argv))
                 : unit::EndedAs(host, RunProgram(kEdition5xx, host, 1, run_argv));
  });
  return Ran{run.exit_code, host.StandardOutputBytes(), host.StandardErrorBytes()};
}

// The console's error line of a failed run: the last line that starts
// with "Error:  ".
std::string ErrorLine(const std::string& console) {
  std::size_t at = console.rfind("Error:  ");
  if (at == std::string::npos) return "";
  return console.substr(at, console.find("\r\n", at) - at);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The beginnings of the problem lines of which one must name the run's
// failure; empty when the failure is none the check knows of.
std::vector<std::string> ProblemsForFailure(const Ran& run, const Board& board) {
  const std::string error = ErrorLine(run.console);
  const std::string& why = run.errors;
  const BulletinName& name = kBulletinNames[board.bulletin];
  const bool about_backup = name.backup != nullptr && Has(why, "/" + std::string(name.backup) + ":");
  if (Has(error, "does not exist!")) {
    return {"the configuration file does not exist", "the configuration file is read-only",
            "the configuration file is a folder"};
  }
  if (Has(error, "an error occured reading")) return {"the configuration file cannot be read ("};
  if (Has(error, "Invalid")) return {"the run stops with: " + error};
  if (Has(error, "could not be created.")) {
    if (Has(why, "the backup's name is the bulletin's own")) {
      return {"the bulletin's backup name is the bulletin itself"};
    }
    if (Has(why, "would be in another folder")) return {"the bulletin's backup name is in another"};
    if (Has(why, "path not found")) return {"the bulletin's folder does not exist"};
    if (Has(why, "is a directory")) {
      return {about_backup ? "the bulletin's older backup is a folder"
                           : "the bulletin path names a folder"};
    }
    if (Has(why, "read-only")) {
      return {about_backup ? "the bulletin's older backup is read-only" : "the bulletin is read-only"};
    }
    if (Has(why, "access denied")) return {"the bulletin's folder is not writable"};
    return {};
  }
  if (Has(error, "could not be written.")) return {"this account may not rename or replace "};
  if (Has(error, "users.dat could not be opened.")) {
    if (Has(why, "is a directory") || (Has(why, "access denied") && board.users == Users::kFolder)) {
      return {"the user file is a folder"};
    }
    if (Has(why, "access denied")) return {"the user file cannot be opened for reading"};
    return {"the user file does not exist", "the main directory does not exist"};
  }
  return {};
}

std::vector<std::string> ProblemLines(const std::string& report) {
  std::vector<std::string> problems;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("problem: ", 0) == 0) problems.push_back(line.substr(9));
  }
  return problems;
}

TEST(CheckPredictsRunTest, TheCheckSaysOkExactlyWhenTheRunWritesItsBulletin) {
  int boards = 0;
  int good = 0;
  std::map<std::string, int> failures;  // by the first problem that may name them
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    for (int i = 0; i < 1000; ++i) {
      const Board board = RandomBoard(random);
      ++boards;
      const Ran check = RunBoard(board, true);
      const Ran run = RunBoard(board, false);
      const std::string what = "seed " + std::to_string(seed) + " board " + std::to_string(i) +
                               ": " + board.Describe() + "\n--check:\n" + check.console +
                               "run:\n" + run.console + run.errors;
      ASSERT_TRUE(check.exit_code == 0 || check.exit_code == 1) << what;
      const bool check_ok = check.console.ends_with("\nok\n");
      EXPECT_EQ(check_ok, check.exit_code == 0) << what;
      EXPECT_EQ(check_ok, run.exit_code == 0) << what;
      if (run.exit_code == 0) {
        ++good;
        continue;
      }
      EXPECT_EQ(run.exit_code, 1) << what;
      const std::vector<std::string> expected = ProblemsForFailure(run, board);
      ASSERT_FALSE(expected.empty()) << "a failure the check does not know of: " << what;
      ++failures[expected.front()];
      const std::vector<std::string> problems = ProblemLines(check.console);
      bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const std::string& start) { return line.rfind(start, 0) == 0; });
      });
      EXPECT_TRUE(named) << "expected a problem starting \"" << expected.front() << "\"\n"
                         << what;
      if (HasFailure()) return;
    }
  }
  // The generator reaches both ends often, and every failure before the
  // scan and at the bulletin's swap.
  EXPECT_GT(good, boards / 20);
  EXPECT_GT(boards - good, boards / 2);
  EXPECT_EQ(failures.size(), 16u) << ::testing::PrintToString(failures);
}

}  // namespace
