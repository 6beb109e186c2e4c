/*
 * Builds throwaway directory trees for tests and runs programs in them with a controlled
 * environment, clock and time limit. TempBoard owns one directory from construction to
 * destruction, and its helpers report host errors as test failures instead of throwing them.
 * RunCandles covers a whole run in one call. A test that talks to a running program calls
 * StartCandles, then ReadOutputUntil as often as it needs, and hands the text read so far to
 * FinishChild. A ChildReaper beside the Child cleans up when the test leaves early. Both ways of
 * starting take their variables from ChildEnvironment.
 */
#include "support/board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running a Windows program.

std::vector<std::string> RunnerEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    // Patterns ending in '=' match one whole name, so "HOME=" does not take HOMEDRIVE; those
    // without it take a family of names, such as every LC_ variable.
    if (text.starts_with("WINE") || text.starts_with("CANDLES_WINE_") ||
        text.starts_with("TMPDIR=") || text.starts_with("FONTCONFIG_FILE=") ||
        text.starts_with("HOME=") || text.starts_with("USER=") || text.starts_with("LANG=") ||
        text.starts_with("LC_")) {
      env.emplace_back(text);
    }
  }
  return env;
}


// ---------------------------------------------------------------------------
// The board tree.

bool operator==(const FileStamp& a, const FileStamp& b) {
  // The time counts to the nanosecond, so a file rewritten with the same bytes still compares
  // unequal. Two absent files are equal, because both stamps keep their default values.
  return a.exists == b.exists && a.bytes == b.bytes && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// Only the byte count goes into a failure message, which keeps the content of binary user files
// out of the test log.
void PrintTo(const FileStamp& stamp, std::ostream* out) {
  if (!stamp.exists) {
    *out << "(no file)";
    return;
  }
  *out << stamp.bytes.size() << " bytes, mtime " << stamp.mtime.tv_sec << "."
       << stamp.mtime.tv_nsec;
}

TempBoard::TempBoard() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/candles-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the XXXXXX in place, so it needs a writable,
  // NUL-terminated copy of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  root_ = buffer.data();
}

TempBoard::~TempBoard() {
  // The constructor leaves root_ empty when mkdtemp fails; there is then no directory to remove.
  if (root_.empty()) return;
  std::error_code error;
  // Give write permission back everywhere so that a non-root run can
  // remove what a test made read-only.
  for (auto it = fs::recursive_directory_iterator(root_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // chmod follows symbolic links, so links are passed over to leave targets outside the tree
    // alone. A directory gets its mode here before the increment opens it, which lets the walk
    // enter one that a test had closed.
    if (!it->is_symlink()) chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
  }
  // This call sets `error` afresh, so a walk that stopped early does not fail the test as long as
  // the removal itself succeeds.
  fs::remove_all(root_, error);
  if (error) ADD_FAILURE() << "removing " << root_ << ": " << error.message();
}

std::string TempBoard::Path(const std::string& relative) const {
  // The empty name stands for the root itself, without a trailing '/'; List() relies on this for
  // its default argument.
  if (relative.empty()) return root_;
  return root_ + "/" + relative;
}

void TempBoard::MakeDir(const std::string& relative) const {
  std::error_code error;
  fs::create_directories(Path(relative), error);
  if (error) ADD_FAILURE() << "mkdir " << relative << ": " << error.message();
}

void TempBoard::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path(Path(relative));
  if (path.has_parent_path()) {
    // This error is not looked at: if the parents could not be made, opening the file fails too
    // and the check at the end reports it.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error, such as a full disk, is in the stream's
  // state before it is tested.
  out.close();
  if (!out) ADD_FAILURE() << "writing " << relative;
}

std::string TempBoard::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "reading " << relative << ": cannot open";
    return std::string();
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempBoard::Exists(const std::string& relative) const {
  struct stat info;
  // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
  // existing.
  return lstat(Path(relative).c_str(), &info) == 0;
}

void TempBoard::Remove(const std::string& relative) const {
  std::error_code error;
  fs::remove_all(Path(relative), error);
  if (error) ADD_FAILURE() << "removing " << relative << ": " << error.message();
}

void TempBoard::Chmod(const std::string& relative, mode_t mode) const {
  if (chmod(Path(relative).c_str(), mode) != 0) {
    ADD_FAILURE() << "chmod " << relative << ": " << std::strerror(errno);
  }
}

std::vector<std::string> TempBoard::List(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code error;
  // If the directory cannot be opened, the iterator equals the end iterator, the loop body does
  // not run, and the error is reported below.
  for (const auto& entry : fs::directory_iterator(Path(relative), error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) ADD_FAILURE() << "listing " << relative << ": " << error.message();
  // The file system returns entries in no particular order; sorting lets tests compare the list
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

FileStamp TempBoard::Stamp(const std::string& relative) const {
  FileStamp stamp;
  struct stat info;
  // A failed stat is no test failure here: absence is a valid state to record and compare later.
  if (stat(Path(relative).c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.mtime = info.st_mtim;
  // Read would not suit a directory, so anything but a regular file is stamped by its time alone,
  // with empty bytes.
  if (S_ISREG(info.st_mode)) stamp.bytes = Read(relative);
  return stamp;
}

void TempBoard::AgeFile(const std::string& relative) const {
  // The first element is the access time, the second the modification time; Stamp compares only
  // the second.
  struct timespec times[2] = {{820454400, 0}, {820454400, 0}};  // 1996-01-01 00:00 UTC
  if (utimensat(AT_FDCWD, Path(relative).c_str(), times, 0) != 0) {
    ADD_FAILURE() << "utimensat " << relative << ": " << std::strerror(errno);
  }
}

// ---------------------------------------------------------------------------
// Running a program.

namespace {

// The list starts empty rather than from the parent's environment, so a stray variable of the
// developer's shell cannot change a test's result. Extra entries come last because they replace
// what was set before them.
std::vector<std::string> ChildEnvironment(const std::string& program, const RunOptions& options) {
  std::vector<std::string> env;
  // (A shell may run a Windows program too: ProgramInvocation.)
  if (IsWindowsProgram(program) || TestingWindowsPrograms()) env = RunnerEnvironment();
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  env.push_back("TZ=UTC");
  // AddressSanitizer otherwise refuses to start when another library is preloaded ahead of its
  // runtime, as libfaketime is. With detect_leaks=0 in the parent, the entry becomes
  // ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* parent = std::getenv("ASAN_OPTIONS"); parent != nullptr && *parent != '\0') {
    asan += std::string(":") + parent;
  }
  env.push_back(asan);
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  // An extra entry takes the place of one of the same name.
  for (const std::string& entry : options.extra_environment) {
    // The name keeps its '=', so "TZ=CET" replaces "TZ=UTC" but would leave "TZDIR=..." in place.
    // An entry must therefore contain an '='.
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

}  // namespace

// The program runs in a process group of its own, so that a timeout ends
// it together with a runner and what that started.
RunResult RunCandles(const std::string& program, const std::string& work_dir,
                     const std::vector<std::string>& args, const std::string& date,
                     RunOptions options) {
  std::vector<std::string> argv;
  if (IsWindowsProgram(program)) {
    const char* runner = std::getenv("CANDLES_PROGRAM_RUNNER");
    if (runner == nullptr || *runner == '\0') {
      ADD_FAILURE() << program << " is a Windows program: CANDLES_PROGRAM_RUNNER must name its runner";
      return RunResult();
    }
    argv.push_back(runner);
    if (options.stdin_source == StdinSource::kPipe) {
      // A Unix pipe is no Win32 pipe to a program under wine.
      const char* helper = std::getenv("CANDLES_WIN32_PIPE_HELPER");
      if (helper == nullptr || *helper == '\0') {
        ADD_FAILURE() << "a pipe as standard input of " << program
                      << " needs CANDLES_WIN32_PIPE_HELPER";
        return RunResult();
      }
      argv.push_back(helper);
    }
  }
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions child;
  child.stdin_source = options.stdin_source;
  child.stdin_bytes = options.stdin_bytes;
  child.stdout_target =
      options.stdout_to_dev_full ? OutputTarget::kDevFull : OutputTarget::kCapture;
  child.environment = ChildEnvironment(program, options);
  child.working_dir = work_dir;
  child.fake_date = date;
  child.own_process_group = true;
  if (options.file_size_limit_bytes) {
    // With the signal ignored, a write beyond the limit fails with EFBIG and the program can
    // handle it; with the default action the signal ends the program.
    child.signals.push_back({SIGXFSZ, !options.file_size_signal_default});
    child.limits.push_back({RLIMIT_FSIZE, *options.file_size_limit_bytes});
  }
  child.timeout_ms = options.timeout_seconds * 1000;
  child.before_exec = options.before_exec;
  RunResult result = RunChild(argv, child);
  if (!result.start_error.empty()) ADD_FAILURE() << program << ": " << result.start_error;
  return result;
}

std::string WhyNotAsBoardAccount(const std::string& program, const std::string& work_dir) {
  if (IsWindowsProgram(program)) return "the board's account is a POSIX account";
  if (geteuid() != 0) return "needs root to run as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is not installed";
  // Each round cuts off the last component. The added "/." makes the first cut yield work_dir
  // itself: "/tmp/b/." gives "/tmp/b", then "/tmp", then "", which ends the loop. Both paths must
  // be absolute for the cuts to reach the empty string.
  for (const std::string& path : {work_dir + "/.", program}) {
    for (std::string dir = path.substr(0, path.rfind('/')); !dir.empty();
         dir = dir.substr(0, dir.rfind('/'))) {
      struct stat info;
      // Passing through a directory takes only its execute bit, so one that others cannot list is
      // still good enough.
      if (stat(dir.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
        return dir + " is not open to other users";
      }
    }
  }
  return "";
}

RunResult RunCandlesAsBoardAccount(const std::string& program, const std::string& work_dir,
                                   const std::vector<std::string>& args, const std::string& date) {
  const std::string id = std::to_string(kBoardAccount);
  std::vector<std::string> command = {"--reuid=" + id, "--regid=" + id, "--clear-groups",
                                      "/usr/bin/env"};
  // env takes NAME=value words up to the first word that is not one and runs that, so the date's
  // entries must stand between it and the program.
  for (const std::string& entry : FakeDateEnvironment(date)) command.push_back(entry);
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return RunCandles("/usr/bin/setpriv", work_dir, command, /*date=*/"");
}

Child StartCandles(const std::string& program, const std::string& work_dir,
                   const std::vector<std::string>& args, const std::string& date,
                   const RunOptions& options) {
  std::vector<std::string> argv = ProgramCommand(program);
  argv.insert(argv.end(), args.begin(), args.end());
  // Of the options, only standard input and extra_environment are used here; time limits are given
  // to ReadOutputUntil and FinishChild instead.
  ChildOptions child;
  child.stdin_source = options.stdin_source;
  child.stdin_bytes = options.stdin_bytes;
  child.environment = ChildEnvironment(program, options);
  child.working_dir = work_dir;
  child.fake_date = date;
  child.own_process_group = true;
  Child started = StartChild(argv, child);
  if (!started.start_error.empty()) ADD_FAILURE() << program << ": " << started.start_error;
  return started;
}

bool ReadOutputUntil(Child& child, std::string* output, const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The whole text is searched again after each read, so a prompt that arrives in two pieces is
  // found. Text already in `output` returns true without reading.
  while (output->find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || child.output_reader < 0) return false;
    struct pollfd ready = {child.output_reader, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // give up.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(child.output_reader, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    output->append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

RunResult FinishChild(Child& child, std::string output, int timeout_ms) {
  RunResult result;
  result.output = std::move(output);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // These point at the child's own fields, so the -1 set after a close is also seen by a
  // ChildReaper, which then does not close the same number again.
  int* fds[2] = {&child.output_reader, &child.error_reader};
  std::string* into[2] = {&result.output, &result.error_output};
  // Both pipes are drained together: reading one to its end first could hang if the child blocked
  // on filling the other.
  while (*fds[0] >= 0 || *fds[1] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !result.timed_out) {
      result.timed_out = true;
      // A negative pid addresses the whole process group, so helpers the program started, which
      // may hold the pipes open, end as well.
      kill(child.own_process_group ? -child.pid : child.pid, SIGKILL);
    }
    struct pollfd ready[2];
    int which[2];
    nfds_t count = 0;
    for (int i = 0; i < 2; ++i) {
      if (*fds[i] < 0) continue;
      ready[count] = {*fds[i], POLLIN, 0};
      // Closed pipes are left out of `ready`, so its index may differ from the pipe's. With
      // standard output closed, ready[0] is standard error and which[0] is 1.
      which[count++] = i;
    }
    // After the kill, each poll waits up to two seconds for leftover output; if nothing comes, the
    // loop stops even though a pipe is still open.
    int wait = result.timed_out ? 2000 : static_cast<int>(std::max<long>(left.count(), 1));
    int polled = poll(ready, count, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 && result.timed_out) break;
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up without data also sets revents; the read then returns 0 and the pipe is closed
      // below.
      if (ready[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(ready[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[which[i]]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(*fds[which[i]]);
        *fds[which[i]] = -1;
      }
    }
  }
  for (int* fd : fds) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (child.pid <= 0) return result;  // reaped already: the caller has its end
  // The pipes can end before the process does, so its exit gets a separate ten-second limit, after
  // which it is killed and counted as timed out.
  ChildEnd end = WaitChild(child, 10000);
  if (!end.ended) {
    KillChild(child);
    result.timed_out = true;
  }
  result.exit_code = end.exit_code;
  result.signal_number = end.signal_number;
  return result;
}

// The reaper holds a reference, so the Child must outlive it: declare the reaper after the child.
// Descriptors that FinishChild closed are already -1 and are passed over; stdin_writer, which
// FinishChild does not close itself, is closed here if still open.
ChildReaper::~ChildReaper() {
  KillChild(child_);
  for (int* fd : {&child_.stdin_writer, &child_.output_reader, &child_.error_reader}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}
