// Memory hosts are machines of their own: runs on two of them at the same
// time, on two threads, give each exactly what it gives alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/program.h"
#include "unit/driver/program_end.h"
#include "host/memory/memory_host.h"
#include "mkusers/user_record_writer.h"
#include "unit/memory_board.h"

namespace {

struct Board {
  std::string bulletin;  // the bulletin's name in the configuration
  std::string today;     // "MM/DD/YY" of the birthdays today
  ClockReading clock;
  int users;
};

struct Ran {
  int exit_code = -1;
  std::string console;
  std::string errors;
  std::map<std::string, std::string> files;
  bool operator==(const Ran&) const = default;
};

// A board of `board.users` users, every hundredth born today, on `host`.
void Build(MemoryHost& host, const Board& board) {
  std::vector<UserFields> users;
  for (int i = 0; i < board.users; ++i) {
    std::string name = (i % 100 == 3 ? "TODAY " : "OTHER ") + std::to_string(i);
    users.push_back(UserFields{name, "", i % 100 == 3 ? board.today : "01/15/60", 10});
  }
  // The unit tests' board (unit/memory_board.h) in colour, on a day of
  // its own.
  ConfigLines config;
  config.bulletin_path = board.bulletin;
  config.colour_flag = "Y";
  host.WriteFile("candles.cfg", ConfigText(config));
  host.WriteFile(kBoardUsersPath, EditionUserFile(kEdition5xx, users));
  host.WriteFile(board.bulletin, "last night's bulletin\r\n");
  host.SetClock(board.clock);
}

Ran RunOn(MemoryHost& host) {
  const char* argv[] = {kEdition5xx.program_name, nullptr};
  MemoryRun run = RunOnMemoryHost(host, [&] { return unit::EndedAs(host, RunProgram(kEdition5xx, host, 1, argv)); });
  return Ran{run.exit_code, host.StandardOutputBytes(), host.StandardErrorBytes(), host.Files()};
}

Ran RunAlone(const Board& board) {
  MemoryHost host;
  Build(host, board);
  return RunOn(host);
}

TEST(SideBySideHostsTest, RunsOnTwoHostsAtOnceShareNothing) {
  // Given two boards that differ in every file and in the date
  const Board may{"BDAY.TXT", "05/03/60", {1996, 5, 3, 5}, 20000};
  const Board june{"NEWS.ANS", "06/17/71", {1997, 6, 17, 2}, 30000};
  const Ran may_alone = RunAlone(may);
  const Ran june_alone = RunAlone(june);
  ASSERT_EQ(may_alone.exit_code, 0) << may_alone.console;
  ASSERT_EQ(june_alone.exit_code, 0) << june_alone.console;
  ASSERT_NE(may_alone.files, june_alone.files);

  // When both run at the same time, each on a host of its own, again and
  // again so that their scans overlap
  for (int round = 0; round < 5; ++round) {
    MemoryHost may_host;
    MemoryHost june_host;
    Build(may_host, may);
    Build(june_host, june);
    Ran may_ran;
    Ran june_ran;
    std::thread may_thread([&] { may_ran = RunOn(may_host); });
    std::thread june_thread([&] { june_ran = RunOn(june_host); });
    may_thread.join();
    june_thread.join();

    // Then each gives, byte for byte, what it gave alone
    EXPECT_EQ(may_ran, may_alone) << "round " << round;
    EXPECT_EQ(june_ran, june_alone) << "round " << round;
  }
}

}  // namespace
