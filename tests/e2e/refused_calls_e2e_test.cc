// System calls of the bulletin's swap refused, as file systems refuse them,
// forced by a seccomp filter: a FAT partition has no second names (link
// answers EPERM), so the previous bulletin is moved to its backup name; a
// file system may have no flushes (EINVAL) or no locks (ENOLCK), and the
// run goes on; a flush or a rename that fails (EIO) fails the write, and
// the run changes nothing.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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

// Reads the whole file behind `fd` from its start.
std::string ReadAll(int fd) {
  std::string bytes;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return bytes;
}

// Runs `program` in `work_dir` on Friday, 3 May 1996 (libfaketime) with
// standard input from /dev/null and the environment the other end-to-end
// runs get, under a
// filter that refuses `refusals` (installed in the child before exec, and
// kept by every program it starts).
RunResult RunRefusing(const std::string& program, const std::string& work_dir,
                      const std::vector<Refusal>& refusals) {
  RunResult result;
  std::vector<sock_filter> filter = RefusingFilter(refusals);
  sock_fprog filter_program{static_cast<unsigned short>(filter.size()), filter.data()};

  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* parent = std::getenv("ASAN_OPTIONS"); parent != nullptr && *parent != '\0') {
    asan += std::string(":") + parent;
  }
  const char* path = std::getenv("PATH");
  std::string path_entry = std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin");
  std::string tz = "TZ=UTC";
  std::string preload = "LD_PRELOAD=" + LibFaketimePath();
  std::string fake_time = std::string("FAKETIME=") + kFriday3May1996;
  std::vector<char*> envp = {path_entry.data(), tz.data(),        asan.data(),
                             preload.data(),    fake_time.data(), nullptr};
  std::string program_path = program;
  std::vector<char*> argv = {program_path.data(), nullptr};

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out == nullptr || err == nullptr || null_fd < 0) {
    ADD_FAILURE() << "preparing the streams failed";
    return result;
  }
  const int out_fd = fileno(out);
  const int err_fd = fileno(err);
  pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter_program) != 0) {
      _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(null_fd);
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child > 0 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (child > 0 && WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  result.output = ReadAll(out_fd);
  result.error_output = ReadAll(err_fd);
  std::fclose(out);
  std::fclose(err);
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
