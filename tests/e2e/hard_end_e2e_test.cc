// Nights that end the hard way: killed during the scan (SIGKILL: the OOM
// killer, systemd's stop timeout), stopped while the user file's open waits
// (a pipe with no writer, a hung mount), and a user file that the board cuts
// short while it is read. None of them costs the board its bulletin or its
// backup, and the next night works.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

constexpr char kLastNight[] = "last night's bulletin\r\n";
constexpr char kNightBefore[] = "the night before\r\n";

// User files of zeros without a byte on the disk, whose scan files nothing:
// one that takes far longer than any kill needs to arrive, and one of 1 GiB.
constexpr std::uint64_t kLongScanBytes = std::uint64_t{16} << 30;
constexpr std::uint64_t kSparseBytes = std::uint64_t{1} << 30;

// Where the process has read the file at `path` to (its descriptor's
// offset), or -1 when it has no descriptor on it.
long long ReadOffset(pid_t pid, const std::string& path) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return -1;
  long long offset = -1;
  while (const dirent* entry = readdir(dir)) {
    char target[4096];
    std::string link = fds + "/" + entry->d_name;
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 || std::string(target, static_cast<std::size_t>(length)) != path) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
    std::string key;
    while (info >> key) {
      if (key == "pos:" && info >> offset) break;
    }
  }
  closedir(dir);
  return offset;
}

class HardEndTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  HardEndTest() : BoardTest(GetParam()) {}

  void SetUp() override {
    WriteConfig();
    board_.Write("BDAY.TXT", kLastNight);
    board_.Write("BDAY.BAK", kNightBefore);
  }

  // The user file as a hole of `bytes` (not watched: a test changes it).
  void WriteSparseUserFile(std::uint64_t bytes) {
    board_.MakeDir("bbs/mwork");
    int fd = open(board_.Path(kUserFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    close(fd);
  }

  // The console up to the end of the scan's first lines.
  std::string ConsoleToScan() const {
    return ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") + ScanStart();
  }

  // The bulletin and its backup as they were, and nothing else but what a
  // run that was killed cannot clean up: its new bulletin's file.
  void ExpectNothingLost(bool killed) {
    EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight);
    EXPECT_EQ(board_.Read("BDAY.BAK"), kNightBefore);
    std::vector<std::string> names = {"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"};
    if (killed) names.insert(names.begin() + 2, "BDAY.TXT.candles-new");
    EXPECT_EQ(board_.List(), names);
  }
};

TEST_P(HardEndTest, AKilledNightLeavesTheBulletinAndItsBackupAndTheNextNightWorks) {
  WriteSparseUserFile(kLongScanBytes);
  Child child = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
  ChildReaper reaper(child);
  std::string output;
  // The empty line above the progress line follows the user file's open.
  ASSERT_TRUE(ReadOutputUntil(child, &output, ConsoleToScan(), 60000)) << output;
  // (A Windows program dies with its runner's process group, as a process
  // that TerminateProcess ends: nothing of its own runs.)
  kill(-child.pid, SIGKILL);
  RunResult killed = FinishChild(child, output, 60000);
  EXPECT_EQ(killed.signal_number, SIGKILL) << "the scan ended before the kill";
  ExpectNothingLost(true);

  // The next night removes what the killed one left.
  WriteUsers(LakesideUsers());
  RunResult run = Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
}

TEST_P(HardEndTest, AStopWhileTheUserFileWaitsToBeOpenedEndsTheRunWithinASecond) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("signals go to wine's runner, not the program");
  // Given a user file that is a pipe no one writes: its open waits
  board_.MakeDir("bbs/mwork");
  ASSERT_EQ(mkfifo(board_.Path(kUserFile).c_str(), 0644), 0);
  Child child = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
  ChildReaper reaper(child);
  std::string output;
  std::string before_open = ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") +
                            "\r\nPress any key to abort.\r\n";
  ASSERT_TRUE(ReadOutputUntil(child, &output, before_open, 60000)) << output;

  // When SIGTERM comes (again every 100 ms, in case the first came before
  // the open began to wait)
  auto sent = std::chrono::steady_clock::now();
  ChildEnd end;
  for (int attempt = 0; attempt < 50 && !end.ended; ++attempt) {
    kill(child.pid, SIGTERM);
    end = WaitChild(child, 100);
  }
  auto took = std::chrono::steady_clock::now() - sent;

  // Then the run ends by it within a second, and changes nothing
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.signal_number, SIGTERM);
  EXPECT_LT(took, std::chrono::seconds(1));
  RunResult run = FinishChild(child, output, 10000);
  EXPECT_EQ(run.output, before_open);
  ExpectNothingLost(false);
}

TEST_P(HardEndTest, AUserFileCutShortWhileItIsReadIsAReadError) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("signals go to wine's runner, not the program");
  // Given a scan of a large user file, held still early on
  WriteSparseUserFile(kSparseBytes);
  Child child = StartCandles(Program().path, board_.Root(), {}, kFriday3May1996);
  ChildReaper reaper(child);
  std::string output;
  ASSERT_TRUE(ReadOutputUntil(child, &output, ConsoleToScan(), 60000)) << output;
  kill(child.pid, SIGSTOP);
  ASSERT_TRUE(WaitChild(child, 10000, /*report_stops=*/true).stopped);
  long long read_to = ReadOffset(child.pid, board_.Path(kUserFile));
  ASSERT_GE(read_to, 0) << "the user file is not open";
  // When the board cuts it meanwhile, at a record boundary a little past
  // what the program has read (whole MiBs are whole records of both)
  const std::uint64_t kMiB = std::uint64_t{1} << 20;
  const std::uint64_t kept = (static_cast<std::uint64_t>(read_to) / kMiB + 2) * kMiB;
  ASSERT_LT(kept, kSparseBytes) << "the scan was near its end before it was held";
  ASSERT_EQ(truncate(board_.Path(kUserFile).c_str(), static_cast<off_t>(kept)), 0);
  kill(child.pid, SIGCONT);
  RunResult run = FinishChild(child, output, 120000);

  // Then the records it lost are a read error, and nothing is changed
  const auto size = static_cast<std::uint64_t>(Layout().record_size_bytes);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output,
            ConsoleToScan() +
                Overwritten(ProgressLine(static_cast<int>(kept / size),
                                         static_cast<int>(kSparseBytes / size)),
                            25, "Error:  problem reading users.dat") +
                "\r\n");
  EXPECT_EQ(run.error_output,
            ReasonLine(Program(), board_.Root(), kUserFile,
                       "the file shrank while it was read, from " +
                           std::to_string(kSparseBytes / size) + " records to " +
                           std::to_string(kept / size)));
  ExpectNothingLost(false);
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(HardEndTest);

}  // namespace
