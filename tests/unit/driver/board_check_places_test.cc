// The board check on the memory host where the place matters: a bulletin
// at the root or in a one-letter folder, whose folder is the one tested for
// new files; and a user file that fails to read during the count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/program.h"
#include "unit/driver/program_end.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "mkusers/user_record_writer.h"
#include "unit/memory_board.h"

namespace {

struct Checked {
  int exit_code = -1;
  std::string report;
};

// The check of candles5 on a board of two users with the bulletin at
// `bulletin` (line 1) and the main directory "bbs", after `arrange`.
Checked Check(const std::string& bulletin,
              const std::function<void(MemoryHost&, FaultInjectingHost&)>& arrange) {
  MemoryBoard board;
  board.config.bulletin_path = bulletin;
  board.users = EditionUserFile(kEdition5xx, {UserFields{"JOHN DOE", "", "05/03/60", 10},
                                              UserFields{"JUNE BUG", "", "06/03/70", 10}});
  BoardRun run = RunBoard(kEdition5xx, board, arrange, {"--check"});
  return Checked{run.exit_code, run.console};
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The folder tested for the new bulletin is the one the path names, also
// when its name is one letter; with it read-only the check finds the
// problem the run would meet.
TEST(BoardCheckPlacesTest, TheBulletinsOwnFolderIsTestedForNewFiles) {
  const struct {
    const char* bulletin;
    bool read_only;
    std::string bulletin_lines;
    std::string end;
  } cases[] = {
      {"T\\BDAY.TXT", true,
       "Bulletin: T\\BDAY.TXT -> T/BDAY.TXT (does not exist)\n"
       "problem: the bulletin's folder is not writable\n",
       "1 problem\n"},
      {"T\\BDAY.TXT", false, "Bulletin: T\\BDAY.TXT -> T/BDAY.TXT (does not exist)\nMain", "ok\n"},
      {"TXT\\BDAY.TXT", true,
       "Bulletin: TXT\\BDAY.TXT -> TXT/BDAY.TXT (does not exist)\n"
       "problem: the bulletin's folder is not writable\n",
       "1 problem\n"},
  };
  for (const auto& c : cases) {
    Checked checked = Check(c.bulletin, [&c](MemoryHost& host, FaultInjectingHost&) {
      const std::string path = c.bulletin;
      const std::string folder = path.substr(0, path.find('\\'));
      host.MakeDirectory(folder);
      host.SetReadOnly(folder, c.read_only);
    });
    EXPECT_EQ(checked.exit_code, c.read_only ? 1 : 0) << c.bulletin;
    EXPECT_TRUE(Holds(checked.report, c.bulletin_lines)) << c.bulletin << "\n" << checked.report;
    EXPECT_TRUE(checked.report.ends_with(c.end)) << c.bulletin << "\n" << checked.report;
  }
}

// A read of the user file that fails while the check counts the birthdays
// is a problem, and the birthdays after it are not counted.
TEST(BoardCheckPlacesTest, AFailedReadOfTheUserFileIsAProblem) {
  Checked checked = Check("BDAY.TXT", [](MemoryHost&, FaultInjectingHost& host) {
    host.FailCall(HostCall::kRead, 1, 100, "bbs/mwork/users.dat");
  });
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_TRUE(Holds(checked.report,
                    "User file: bbs\\mwork\\users.dat -> bbs/mwork/users.dat (exists)\n"
                    "  2 records of 256 bytes (512 bytes)\n"
                    "problem: a record of the user file cannot be read\n"
                    "Birthdays: 0 today (05/03), 0 this month; the name store holds 2285\n"
                    "1 problem\n"))
      << checked.report;
}

}  // namespace
