// System calls of the bulletin's swap refused, as file systems refuse them,
// forced by a seccomp filter: a FAT partition has no second names (link
// answers EPERM), so the previous bulletin is moved to its backup name; a
// file system may have no flushes (EINVAL) or no locks (ENOLCK), and the
// run goes on; a flush or a rename that fails (EIO) fails the write, and
// the run changes nothing.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

namespace {

#if defined(__x86_64__)

// A system call that fails with `error` and does nothing else.
struct Refusal {
  int syscall_number;
  int error;
};

// The filter program that makes each of `refusals` fail and lets every
// other system call through.
std::vector<sock_filter> RefusingFilter(const std::vector<Refusal>& refusals) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
  };
  for (const Refusal& refusal : refusals) {
    auto error = static_cast<unsigned>(refusal.error) & SECCOMP_RET_DATA;
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                               static_cast<unsigned>(refusal.syscall_number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return program;
}

// Runs `program` in `work_dir` on Friday, 3 May 1996 as every end-to-end
// run goes (support/board.h), under a filter that refuses `refusals`
// (installed in the child before the program starts, and kept by every
// program it starts).
RunResult RunRefusing(const std::string& program, const std::string& work_dir,
                      const std::vector<Refusal>& refusals) {
  std::vector<sock_filter> filter = RefusingFilter(refusals);
  sock_fprog filter_program{static_cast<unsigned short>(filter.size()), filter.data()};
  RunOptions options;
  options.before_exec = [&filter_program] {
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter_program) == 0;
  };
  RunResult result = RunCandles(program, work_dir, {}, kFriday3May1996, options);
  EXPECT_NE(result.exit_code, 125) << "the seccomp filter could not be installed";
  return result;
}

const std::string kLastNight = "last night's bulletin\r\n";

std::string InputOutputError(const ProgramUnderTest&) { return "Input/output error"; }
const std::string kNightBefore = "the night before\r\n";

struct RefusalCase {
  const char* name;
  std::vector<Refusal> refusals;
  bool last_record_short;  // the user file ends one byte short: a read error
  bool older_backup;       // BDAY.BAK is there before the run
  // What the run ends with: the success console, or this after the
  // memory line, and every file as it was.
  int exit_code;
  std::string console_after_memory_line;
  // The file and the reason the run names on standard error; nullptr: none.
  const char* reason_file = nullptr;
  std::string (*reason)(const ProgramUnderTest& program) = nullptr;
};

std::vector<RefusalCase> RefusalCases() {
  const std::vector<Refusal> no_link = {{SYS_link, EPERM}, {SYS_linkat, EPERM}};
  const std::string failed_read =
      BackupNotice("BDAY.BAK") + ScanStart() +
      Overwritten(ProgressLine(8, 8), 25, "Error:  problem reading users.dat") + "\r\n";
  const std::string failed_write = BackupNotice("BDAY.BAK") + ScanStart() + ProgressLine(9, 9) +
                                   "\r\nError:  bulletin BDAY.TXT could not be written.\r\n";
  return {
      {"NoLink", no_link, false, false, 0, ""},
      {"NoLinkOlderBackup", no_link, false, true, 0, ""},
      {"NoLinkReadError", no_link, true, true, 1, failed_read, "bbs/mwork/users.dat",
       EndsInsideRecord},
      {"NoFlush", {{SYS_fsync, EINVAL}, {SYS_fdatasync, EINVAL}}, false, true, 0, ""},
      {"NoLocks", {{SYS_flock, ENOLCK}}, false, true, 0, ""},
      {"FlushFails", {{SYS_fsync, EIO}, {SYS_fdatasync, EIO}}, false, true, 1, failed_write,
       "BDAY.TXT", InputOutputError},
      {"RenameFails",
       {{SYS_rename, EIO}, {SYS_renameat, EIO}, {SYS_renameat2, EIO}},
       false,
       true,
       1,
       failed_write, "BDAY.TXT", InputOutputError},
  };
}

class RefusedCallTest
    : public BoardTest,
      public ::testing::WithParamInterface<std::tuple<ProgramUnderTest, RefusalCase>> {
 protected:
  RefusedCallTest() : BoardTest(std::get<0>(GetParam())) {}
};

TEST_P(RefusedCallTest, TheBulletinIsSwappedInOrNothingChanges) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("seccomp filters are Linux's");
  const RefusalCase& c = std::get<1>(GetParam());
  WriteConfig();
  std::vector<UserFields> users = LakesideUsers();
  if (c.last_record_short) {
    std::string bytes = UserFileBytes(Layout(), users);
    bytes.pop_back();
    WriteUserFileBytes(bytes);
  } else {
    WriteUsers(users);
  }
  board_.Write("BDAY.TXT", kLastNight);
  if (c.older_backup) board_.Write("BDAY.BAK", kNightBefore);

  RunResult run = RunRefusing(Program().path, board_.Root(), c.refusals);

  EXPECT_EQ(run.error_output, c.reason_file == nullptr
                                  ? ""
                                  : ReasonLine(Program(), board_.Root(), c.reason_file,
                                               c.reason(Program())));
  EXPECT_EQ(run.exit_code, c.exit_code);
  std::vector<std::string> names = {"BDAY.TXT", "bbs", "candles.cfg"};
  if (c.exit_code == 0) {
    EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
    EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
    EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
    names.insert(names.begin(), "BDAY.BAK");
  } else {
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + c.console_after_memory_line);
    EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight);
    if (c.older_backup) {
      EXPECT_EQ(board_.Read("BDAY.BAK"), kNightBefore);
      names.insert(names.begin(), "BDAY.BAK");
    }
  }
  EXPECT_EQ(board_.List(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCallTest,
    ::testing::Combine(::testing::ValuesIn(BothPrograms()), ::testing::ValuesIn(RefusalCases())),
    [](const auto& info) {
      return ProgramName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

#endif  // __x86_64__

}  // namespace
