// A file system that cannot rename without replacing: renameat2 with
// RENAME_NOREPLACE answers EINVAL (the file system does not offer it) or
// ENOSYS (the kernel does not know the call; glibc passes that on as
// EINVAL). The programs run with that answer forced by a seccomp filter,
// and still move the previous bulletin to its backup name and put it back
// after a failed run: by a second name and the removal of the first.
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

// libfaketime, preloaded into the program itself: the faketime wrapper
// needs link() for its semaphore, which some runs here refuse.
std::string LibFaketimePath() {
  const char* known = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  return access(known, R_OK) == 0 ? known : "libfaketime.so.1";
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
const std::string kNightBefore = "the night before\r\n";

struct RefusalCase {
  const char* name;
  std::vector<Refusal> refusals;
  bool last_record_short;  // the user file ends one byte short: a read error
  bool older_backup;       // BDAY.BAK is there before the run
  // What the run ends with.
  int exit_code;
  std::string console_after_memory_line;  // empty: the success console
  std::string bulletin;                   // BDAY.TXT afterwards; "": the new bulletin
  bool backup_kept;                       // BDAY.BAK holds last night's bulletin
  // The file and the reason the run names on standard error; nullptr: none.
  const char* reason_file = nullptr;
  std::string (*reason)(const ProgramUnderTest& program) = nullptr;
};

std::vector<RefusalCase> RefusalCases() {
  const Refusal einval{SYS_renameat2, EINVAL};
  const Refusal enosys{SYS_renameat2, ENOSYS};
  const std::string progress_error =
      Overwritten(ProgressLine(8, 8), 25, "Error:  problem reading users.dat") + "\r\n";
  return {
      {"Einval", {einval}, false, false, 0, "", "", true},
      {"Enosys", {enosys}, false, false, 0, "", "", true},
      {"EinvalOlderBackup", {einval}, false, true, 0, "", "", true},
      {"EnosysPutBack",
       {enosys},
       true,
       false,
       1,
       BackupNotice("BDAY.BAK") + ScanStart() + progress_error,
       kLastNight,
       false,
       "bbs/mwork/users.dat",
       EndsInsideRecord},
      // The second name is refused too: the fallback is what made the
      // backup above, and the previous bulletin stays where it is.
      {"EinvalNoLink",
       {einval, {SYS_link, EPERM}, {SYS_linkat, EPERM}},
       false,
       false,
       1,
       BackupNotice("BDAY.BAK") + "Error:  bulletin BDAY.TXT could not be created.\r\n",
       kLastNight,
       false,
       "BDAY.TXT",
       [](const ProgramUnderTest&) { return std::string("Operation not permitted"); }},
  };
}

class RenameFallbackTest
    : public BoardTest,
      public ::testing::WithParamInterface<std::tuple<ProgramUnderTest, RefusalCase>> {
 protected:
  RenameFallbackTest() : BoardTest(std::get<0>(GetParam())) {}
};

TEST_P(RenameFallbackTest, ThePreviousBulletinIsKept) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("the fallback is the POSIX host's; Windows renames without replacing");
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
  if (c.console_after_memory_line.empty()) {
    EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  } else {
    EXPECT_EQ(run.output, ConsoleUpToMemoryLine(Program()) + c.console_after_memory_line);
  }
  EXPECT_EQ(board_.Read("BDAY.TXT"),
            c.bulletin.empty() ? LakesideBulletin(false) : c.bulletin);
  if (c.backup_kept) {
    EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
  } else {
    EXPECT_FALSE(board_.Exists("BDAY.BAK"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameFallbackTest,
    ::testing::Combine(::testing::ValuesIn(BothPrograms()), ::testing::ValuesIn(RefusalCases())),
    [](const auto& info) {
      return ProgramName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

#endif  // __x86_64__

}  // namespace
