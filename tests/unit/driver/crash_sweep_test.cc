// Nights that crash, on the in-memory host: every night of a few boards is
// stopped before each of its host calls, once as a killed process would be
// (everything written stays) and once by a power cut (only what was flushed
// stays, and of the folder's changes since its last flush any first part).
// The tree a crash leaves must hold, under the bulletin's name, the previous
// bulletin or, once the swap has begun, the new one, whole; under the
// backup's name the older backup or the previous bulletin; and nothing else
// but the new bulletin's temporary names. A second night on that tree, good
// or failing, must then end as it would on a tree no crash touched.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/program.h"
#include "unit/driver/program_end.h"
#include "mkusers/user_record_writer.h"
#include "dos/aside_file.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "host/memory/power_cut_host.h"
#include "unit/memory_board.h"

namespace {

constexpr const char* kUsersPath = kBoardUsersPath;
// The unit tests' board (unit/memory_board.h), its configuration as it
// comes.
const std::string kConfig = ConfigText(ConfigLines{});
const std::string kPrevious = "last night's bulletin\r\n";
const std::string kOlder = "the night before\r\n";
const std::string kBulletin = "BDAY.TXT";
const std::string kBackup = "BDAY.BAK";
const std::string kNewVersion = kBulletin + kNewVersionSuffix;
const std::string kSecondName = kBulletin + kSecondNameSuffix;

// Five users, two of them born today (Friday, 3 May 1996); with
// `part_record`, a sixth record one byte short, which fails the scan.
std::string Users(const Edition& edition, bool part_record) {
  const UserFields users[] = {
      {"JOHN DOE", "", "05/03/60", 10},   {"MARY MAJOR", "", "05/09/61", 0},
      {"JUNE BUG", "", "06/03/70", 50},   {"JANE DOE", "", "05/03/61", 255},
      {"ALEX SAMPLE", "", "05/21/70", 10},
  };
  std::string bytes;
  for (const UserFields& user : users) bytes += UserRecordBytes(edition.layout, user);
  if (part_record) bytes += std::string(edition.layout.record_size_bytes - 1, 'x');
  return bytes;
}

struct Night {
  const Edition* edition;
  bool previous;    // BDAY.TXT holds last night's bulletin
  bool older;       // BDAY.BAK holds the night before's
  bool scan_fails;  // the user file ends in a part record
};

std::string NightName(const Night& night) {
  return std::string(night.edition->program_name) + (night.previous ? ", previous" : "") +
         (night.older ? ", older backup" : "") + (night.scan_fails ? ", failing scan" : "");
}

FileTree BoardTree(const Night& night) {
  MemoryBoard board;
  board.users = Users(*night.edition, night.scan_fails);
  if (night.previous) board.files[kBulletin] = kPrevious;
  if (night.older) board.files[kBackup] = kOlder;
  MemoryHost host;
  PutBoard(host, board);
  return host.Tree();
}

// The files of a tree, path by path.
std::map<std::string, std::string> Files(const FileTree& tree) {
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : tree) {
    if (!entry.directory) files[path] = entry.bytes;
  }
  return files;
}

std::optional<std::string> FileIn(const std::map<std::string, std::string>& files,
                                  const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

struct Ran {
  MemoryRun run;
  FileTree tree;                     // after the run (a crash: as the process left it)
  std::vector<FileTree> power_cuts;  // what a power cut would leave, now
  int calls = 0;
};

// Runs `edition`'s program on `tree` (today Friday, 3 May 1996), crashing
// before call `crash_before` when it is not 0.
Ran RunNight(const Edition& edition, const FileTree& tree, int crash_before = 0) {
  MemoryHost host;
  host.LoadTree(tree);
  host.SetClock({1996, 5, 3, 5});
  PowerCutHost disk(host);
  FaultInjectingHost crashing(disk);
  if (crash_before != 0) crashing.CrashBeforeCall(crash_before);
  const char* argv[] = {edition.program_name, nullptr};
  Ran ran;
  ran.run = RunOnMemoryHost(host, [&] { return unit::EndedAs(crashing, RunProgram(edition, crashing, 1, argv)); });
  ran.tree = host.Tree();
  ran.calls = crashing.TotalCalls();
  for (std::size_t kept = 0; kept <= disk.UnflushedChanges(); ++kept) {
    ran.power_cuts.push_back(disk.AfterPowerCut(kept));
  }
  return ran;
}

// The tree a crash left on `night`'s board.
void CheckCrashTree(const Night& night, const std::map<std::string, std::string>& files,
                    const std::string& fresh, const std::string& what) {
  const std::string users = Users(*night.edition, night.scan_fails);
  std::optional<std::string> bulletin = FileIn(files, kBulletin);
  std::optional<std::string> backup = FileIn(files, kBackup);
  std::optional<std::string> previous = night.previous ? std::optional(kPrevious) : std::nullopt;
  std::optional<std::string> older = night.older ? std::optional(kOlder) : std::nullopt;
  EXPECT_EQ(FileIn(files, "candles.cfg"), kConfig) << what;
  EXPECT_EQ(FileIn(files, kUsersPath), users) << what;
  bool swapped = !night.scan_fails && bulletin == fresh;
  if (swapped) {
    // The new bulletin whole, the previous one (if any) as the backup.
    EXPECT_EQ(backup, night.previous ? previous : older) << what;
  } else {
    EXPECT_EQ(bulletin, previous) << what;
    EXPECT_TRUE(backup == older || (night.previous && backup == previous)) << what;
  }
  for (const auto& [path, bytes] : files) {
    bool known = path == "candles.cfg" || path == kUsersPath || path == kBulletin ||
                 path == kBackup || path == kNewVersion ||
                 (path == kSecondName && night.previous && bytes == kPrevious);
    EXPECT_TRUE(known) << what << ": " << path;
  }
}

// What a night left is on the disk: a power cut right after a night that
// wrote its bulletin loses nothing; after one that failed, at most the
// removal of a temporary file.
void ExpectOnTheDisk(const Ran& night, bool written, const std::string& what) {
  std::map<std::string, std::string> after = Files(night.tree);
  for (const FileTree& cut : night.power_cuts) {
    std::map<std::string, std::string> files = Files(cut);
    if (!written) {
      files.erase(kNewVersion);
      files.erase(kSecondName);
    }
    EXPECT_EQ(files, after) << what << ", a power cut after the night";
  }
}

// A second night on a tree a crash left: it ends as on a tree without the
// crash's temporary files.
void CheckSecondNight(const Night& night, const FileTree& crashed, bool good,
                      const std::string& fresh, const std::string& what) {
  FileTree tree = crashed;
  tree[kUsersPath].bytes = Users(*night.edition, !good);
  std::map<std::string, std::string> before = Files(tree);
  Ran second = RunNight(*night.edition, tree);
  std::map<std::string, std::string> after = Files(second.tree);

  std::map<std::string, std::string> expected = before;
  expected.erase(kNewVersion);
  expected.erase(kSecondName);
  if (good) {
    if (std::optional<std::string> bulletin = FileIn(before, kBulletin)) {
      expected[kBackup] = *bulletin;
    }
    expected[kBulletin] = fresh;
  }
  EXPECT_EQ(second.run.exit_code, good ? 0 : 1) << what;
  EXPECT_EQ(after, expected) << what;
  ExpectOnTheDisk(second, good, what);
}

TEST(CrashSweepTest, EveryCrashLeavesAWholeBulletinAndTheNextNightWorks) {
  std::vector<Night> nights;
  for (const Edition* edition : {&kEdition5xx, &kEdition10}) {
    for (bool previous : {false, true}) {
      for (bool older : {false, true}) {
        for (bool scan_fails : {false, true}) {
          nights.push_back(Night{edition, previous, older, scan_fails});
        }
      }
    }
  }
  for (const Night& night : nights) {
    const std::string name = NightName(night);
    const FileTree board = BoardTree(night);
    // The bulletin a good night writes, and how many calls this night makes.
    Night good = night;
    good.scan_fails = false;
    const std::string fresh = Files(RunNight(*night.edition, BoardTree(good)).tree)[kBulletin];
    ASSERT_NE(fresh.find("2 birthdays today!"), std::string::npos) << name;
    Ran whole = RunNight(*night.edition, board);
    ASSERT_EQ(whole.run.exit_code, night.scan_fails ? 1 : 0) << name;
    ASSERT_GT(whole.calls, 20) << name;
    ExpectOnTheDisk(whole, !night.scan_fails, name);

    std::set<std::map<std::string, std::string>> seen;
    for (int call = 1; call <= whole.calls; ++call) {
      Ran crashed = RunNight(*night.edition, board, call);
      ASSERT_TRUE(crashed.run.crashed) << name << ", call " << call;
      std::vector<FileTree> trees = crashed.power_cuts;
      trees.push_back(crashed.tree);
      for (std::size_t i = 0; i < trees.size(); ++i) {
        std::map<std::string, std::string> files = Files(trees[i]);
        if (!seen.insert(files).second) continue;
        std::string what = name + ", crash before call " + std::to_string(call) +
                           (i + 1 == trees.size() ? ", killed"
                                                  : ", power cut keeping " + std::to_string(i));
        CheckCrashTree(night, files, fresh, what);
        CheckSecondNight(night, trees[i], true, fresh, what + ", good second night");
        CheckSecondNight(night, trees[i], false, fresh, what + ", failing second night");
      }
    }
    // Crashes that leave the temporary file and, with a previous bulletin,
    // the backup made but the new bulletin not yet in place are among them.
    bool temporary_left = false, backup_made_first = false;
    for (const auto& files : seen) {
      if (files.count(kNewVersion) != 0) temporary_left = true;
      if (night.previous && FileIn(files, kBackup) == kPrevious &&
          FileIn(files, kBulletin) == kPrevious) {
        backup_made_first = true;
      }
    }
    EXPECT_TRUE(temporary_left) << name;
    EXPECT_EQ(backup_made_first, night.previous && !night.scan_fails) << name;
  }
}

}  // namespace
