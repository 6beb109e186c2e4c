/*
 * Builds throwaway board directories for end-to-end tests, fills them with user and configuration
 * files, and runs a program there under faketime with its output captured. RunCandles repeats
 * RunOnce while the wrapper fails to start. RunOnce assembles command and environment, forks,
 * feeds standard input and drains both outputs in one poll loop, then reaps the child. Program
 * paths come from the environment or the build, and a path ending in ".exe" brings in a runner and
 * more environment variables. Setup problems become gtest failures, not exceptions, so the calling
 * test goes on.
 */
#include "e2e/board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#ifndef CANDLES5_PATH
#error "CANDLES5_PATH must name the built candles5"
#endif
#ifndef CANDLES10_PATH
#error "CANDLES10_PATH must name the built candles10"
#endif
#ifndef CANDLES_BUILD_DATE
#error "CANDLES_BUILD_DATE must give the build date shown in the banner"
#endif

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Programs.

namespace {

// The environment variable's value, or `otherwise` when it is unset or empty.
std::string EnvironmentOr(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : otherwise;
}

// The match is case-sensitive: "a.exe" counts, "A.EXE" does not.
bool IsWindowsProgram(const std::string& path) { return path.ends_with(".exe"); }

}  // namespace

// Takes the path fixed at build time and ignores the environment, unlike Candles5.
const ProgramUnderTest& NativeCandles5() {
  static const ProgramUnderTest program{"candles5", CANDLES5_PATH, &kLayout5xx,
                                        "TriBBS 5.xx compatible version."};
  return program;
}

const ProgramUnderTest& NativeCandles10() {
  static const ProgramUnderTest program{"candles10", CANDLES10_PATH, &kLayout10,
                                        "TriBBS 10.0 compatible version."};
  return program;
}

// The environment is read once, on the first call; a later change of CANDLES5_PATH in this process
// has no effect on the returned reference.
const ProgramUnderTest& Candles5() {
  static const ProgramUnderTest program{"candles5",
                                        EnvironmentOr("CANDLES5_PATH", CANDLES5_PATH),
                                        &kLayout5xx, "TriBBS 5.xx compatible version."};
  return program;
}

const ProgramUnderTest& Candles10() {
  static const ProgramUnderTest program{"candles10",
                                        EnvironmentOr("CANDLES10_PATH", CANDLES10_PATH),
                                        &kLayout10, "TriBBS 10.0 compatible version."};
  return program;
}

// Goes by candles5's path alone; the path of candles10 plays no part in the answer.
bool TestingWindowsPrograms() { return IsWindowsProgram(Candles5().path); }

// Joins the words with single blanks and adds no quotes: a runner "wine" and a program "a.exe"
// give "wine a.exe".
std::string ProgramInvocation(const ProgramUnderTest& program) {
  std::string words;
  for (const std::string& word : ProgramCommand(program.path)) {
    words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

std::vector<std::string> ProgramCommand(const std::string& program) {
  if (!IsWindowsProgram(program)) return {program};
  // With no runner set the command starts with "false", which ignores its arguments and exits with
  // a failure, so the missing setting shows up as a failed run.
  return {EnvironmentOr("CANDLES_PROGRAM_RUNNER", "false"), program};
}

std::vector<std::string> RunnerEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    // A pattern with "=" matches one exact name, the others match a prefix: "LC_" takes LC_ALL and
    // LC_TIME alike. PATH is left out because ChildEnvironment adds it for every program.
    if (text.starts_with("WINE") || text.starts_with("CANDLES_WINE_") ||
        text.starts_with("HOME=") || text.starts_with("USER=") || text.starts_with("LANG=") ||
        text.starts_with("LC_")) {
      env.emplace_back(text);
    }
  }
  return env;
}

std::vector<ProgramUnderTest> BothPrograms() { return {Candles5(), Candles10()}; }

std::string ProgramName(const ProgramUnderTest& program) { return program.name; }

// GoogleTest finds this overload through the argument's type and prints the short name in its
// messages instead of the object's bytes.
void PrintTo(const ProgramUnderTest& program, std::ostream* out) { *out << program.name; }

std::string ExpectedBanner(const ProgramUnderTest& program) {
  return std::string("CANDLES v3.6 birthday bulletin generator\r\n") + program.edition_text +
         "  (c) the CANDLES developers, built " + CANDLES_BUILD_DATE + "\r\n";
}

// A path that is neither of the two known for candles10 gets the candles5 banner.
std::string ExpectedBanner(const std::string& program_path) {
  if (program_path == Candles10().path || program_path == NativeCandles10().path) {
    return ExpectedBanner(Candles10());
  }
  return ExpectedBanner(Candles5());
}

// ---------------------------------------------------------------------------
// User files.

namespace {

// Cuts text at the field's width and leaves the rest of a longer field as it was, which is NUL
// here. Text that fills the field gets no NUL after it. Equal counts are taken out and put in, so
// the record keeps its length and later offsets stay right.
void PutField(std::string& record, const FieldPlace& place, const std::string& text) {
  std::size_t count = std::min(text.size(), place.width);
  record.replace(place.offset, count, text, 0, count);
}

}  // namespace

std::string UserRecordBytes(const UserRecordLayout& layout, const UserSpec& user) {
  std::string record(layout.record_size_bytes, '\0');
  PutField(record, layout.real_name, user.real_name);
  PutField(record, layout.alias, user.alias);
  PutField(record, layout.birth_date, user.birth_date);
  // The conversion to unsigned wraps a negative level to its two's complement pattern: -1 becomes
  // 0xFFFF and is stored as FF FF, while 300 (0x012C) is stored as 2C 01.
  auto level = static_cast<std::uint16_t>(user.level);
  record[layout.level.offset] = static_cast<char>(level & 0xFF);
  record[layout.level.offset + 1] = static_cast<char>(level >> 8);
  return record;
}

// Records follow one another with no header or separator, so the file is exactly users times
// record size; an empty list gives an empty file.
std::string UserFileBytes(const UserRecordLayout& layout, const std::vector<UserSpec>& users) {
  std::string bytes;
  bytes.reserve(users.size() * layout.record_size_bytes);
  for (const UserSpec& user : users) bytes += UserRecordBytes(layout, user);
  return bytes;
}

// ---------------------------------------------------------------------------
// Configuration files.

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The order is the format: lines carry no keys, so a setting is known by its position alone, and
// an empty setting must still take up its line.
std::string ConfigText(const ConfigSpec& c) {
  return CrLfLines({c.bulletin_path, c.main_dir, c.colour_flag, c.board_name, c.today_trailer,
                    c.min_level, c.use_alias, c.month_section, c.whole_month});
}

// ---------------------------------------------------------------------------
// The board tree.

bool operator==(const FileStamp& a, const FileStamp& b) {
  // Times are compared to the nanosecond, so a file rewritten with the same bytes still differs
  // once its modification time has moved.
  return a.exists == b.exists && a.bytes == b.bytes && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// Shows the size instead of the contents, so two stamps that differ only in their bytes can print
// alike.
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
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in NUL;
  // the finished name is read back from it below.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    // root_ stays empty here, which tells the destructor that there is nothing to remove.
    return;
  }
  root_ = buffer.data();
}

TempBoard::~TempBoard() {
  if (root_.empty()) return;
  std::error_code error;
  // Give write permission back everywhere so that a non-root run can
  // remove what a test made read-only.
  for (auto it = fs::recursive_directory_iterator(root_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // chmod follows symbolic links and could change a file outside the board, so links are
    // skipped. A directory gets its permissions before the iterator's next step opens it.
    if (!it->is_symlink()) chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
  }
  // remove_all sets `error` anew, so a walk that stopped early is reported only if the removal
  // fails as well.
  fs::remove_all(root_, error);
  if (error) ADD_FAILURE() << "removing " << root_ << ": " << error.message();
}

std::string TempBoard::Path(const std::string& relative) const {
  if (relative.empty()) return root_;
  return root_ + "/" + relative;
}

// Creates missing parents too; a directory that already exists is no error.
void TempBoard::MakeDir(const std::string& relative) const {
  std::error_code error;
  fs::create_directories(Path(relative), error);
  if (error) ADD_FAILURE() << "mkdir " << relative << ": " << error.message();
}

void TempBoard::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path(Path(relative));
  if (path.has_parent_path()) {
    std::error_code error;
    // The error is not looked at here: without the directory the file cannot be opened, and the
    // stream check at the end reports that.
    fs::create_directories(path.parent_path(), error);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still seen
  // by the check that follows.
  out.close();
  if (!out) ADD_FAILURE() << "writing " << relative;
}

// A file that cannot be opened gives a test failure and an empty string, so the result alone does
// not tell it from an empty file.
std::string TempBoard::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "reading " << relative << ": cannot open";
    return std::string();
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat looks at the name itself: a symbolic link counts as existing even when its target is gone.
bool TempBoard::Exists(const std::string& relative) const {
  struct stat info;
  return lstat(Path(relative).c_str(), &info) == 0;
}

// Removes a whole tree if the name is a directory. A missing name is no error, so tests can call
// this before the first run.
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
  for (const auto& entry : fs::directory_iterator(Path(relative), error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) ADD_FAILURE() << "listing " << relative << ": " << error.message();
  // Directory order is unspecified, so the names are sorted by byte to be comparable: "BDAY.TXT"
  // comes before "bbs".
  std::sort(names.begin(), names.end());
  return names;
}

// Follows symbolic links, unlike Exists. A name that cannot be examined gives the default stamp
// without a test failure, and a directory is recorded by its time alone.
FileStamp TempBoard::Stamp(const std::string& relative) const {
  FileStamp stamp;
  struct stat info;
  if (stat(Path(relative).c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.mtime = info.st_mtim;
  if (S_ISREG(info.st_mode)) stamp.bytes = Read(relative);
  return stamp;
}

// Sets access and modification time to a fixed moment in the past, so that a later write to the
// file shows as a different Stamp.
void TempBoard::AgeFile(const std::string& relative) const {
  struct timespec times[2] = {{820454400, 0}, {820454400, 0}};  // 1996-01-01 00:00 UTC
  if (utimensat(AT_FDCWD, Path(relative).c_str(), times, 0) != 0) {
    ADD_FAILURE() << "utimensat " << relative << ": " << std::strerror(errno);
  }
}

// ---------------------------------------------------------------------------
// Running a program.

void PrintTo(const RunResult& result, std::ostream* out) {
  *out << "exit " << result.exit_code << (result.timed_out ? " (timed out)" : "")
       << "\n--- stdout ---\n"
       << result.output << "\n--- stderr ---\n"
       << result.error_output;
}

namespace {

// Walks PATH by hand because execve does not search it.
std::string FindFaketime() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory.
    std::string candidate = (dir.empty() ? "." : dir) + "/faketime";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Returned without a check; if nothing is there, execve fails and the run ends with exit code
  // 127.
  return "/usr/bin/faketime";
}

std::vector<std::string> ChildEnvironment(const std::string& program, const RunOptions& options) {
  std::vector<std::string> env;
  // (A shell may run a Windows program too: ProgramInvocation.)
  if (IsWindowsProgram(program) || TestingWindowsPrograms()) env = RunnerEnvironment();
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  // A fixed zone keeps the child's local date independent of the host's setting.
  env.push_back("TZ=UTC");
  // faketime preloads its library ahead of the sanitizer's runtime, and AddressSanitizer would
  // refuse to start over that order. The parent's own options are joined on after a colon.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* parent = std::getenv("ASAN_OPTIONS"); parent != nullptr && *parent != '\0') {
    asan += std::string(":") + parent;
  }
  env.push_back(asan);
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  // Entries are appended, not merged: a name already set above then stands in the list twice.
  for (const std::string& entry : options.extra_environment) env.push_back(entry);
  return env;
}

// The pointers lead into the strings of `texts`, which must outlive them and stay unchanged. The
// closing nullptr is the end mark execve needs.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A regular file holding `bytes`, already unlinked, positioned at 0.
int UnlinkedFileWith(const std::string& bytes) {
  char name[] = "/tmp/candles-e2e-stdin-XXXXXX";
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) return -1;
  // The open descriptor keeps the file alive without its name; the system frees it when the last
  // descriptor, the child's included, is closed.
  unlink(name);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  // Writing left the offset at the end, and the child shares that offset: without the rewind it
  // would read end of file at once.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Reads the flags first so that the others survive. For a pipe this affects one end only; the
// program's own end still blocks.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One run of the faketime wrapper with the program.
RunResult RunOnce(const std::string& program, const std::string& work_dir,
                  const std::vector<std::string>& args, const std::string& date,
                  const RunOptions& options) {
  RunResult result;
  // The finished command reads: faketime, date, then for a Windows program its runner and perhaps
  // the pipe helper, then the program and its arguments.
  std::vector<std::string> argv_texts = {FindFaketime(), date};
  if (IsWindowsProgram(program)) {
    std::string runner = EnvironmentOr("CANDLES_PROGRAM_RUNNER", "");
    if (runner.empty()) {
      ADD_FAILURE() << program << " is a Windows program: CANDLES_PROGRAM_RUNNER must name its runner";
      return result;
    }
    argv_texts.push_back(runner);
    if (options.stdin_source == StdinSource::kPipe) {
      // A Unix pipe is no Win32 pipe to a program under wine.
      std::string helper = EnvironmentOr("CANDLES_WIN32_PIPE_HELPER", "");
      if (helper.empty()) {
        ADD_FAILURE() << "a pipe as standard input of " << program
                      << " needs CANDLES_WIN32_PIPE_HELPER";
        return result;
      }
      argv_texts.push_back(helper);
    }
  }
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = ChildEnvironment(program, options);
  // Everything execve needs is built before the fork, because allocating memory in the child is
  // not async-signal-safe.
  std::vector<char*> argv = PointerArray(argv_texts);
  std::vector<char*> envp = PointerArray(env_texts);

  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  int stdin_fd = -1;
  // Close-on-exec leaves the program with just the copies dup2 makes. A stray write end kept by
  // the program would hold back the end of file on that pipe.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  switch (options.stdin_source) {
    case StdinSource::kDevNull:
      stdin_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case StdinSource::kPipe:
      if (pipe2(in_pipe, O_CLOEXEC) == 0) stdin_fd = in_pipe[0];
      break;
    case StdinSource::kFile:
      stdin_fd = UnlinkedFileWith(options.stdin_bytes);
      break;
  }
  if (stdin_fd < 0) {
    ADD_FAILURE() << "preparing standard input: " << std::strerror(errno);
    return result;
  }

  // Whatever fits goes into the pipe before the program starts, so that a
  // key is already waiting when it first looks.
  int stdin_writer = in_pipe[1];
  std::size_t stdin_sent = 0;
  if (stdin_writer >= 0) {
    // Nobody reads yet, so a blocking write of more than the pipe holds would never return. What
    // does not fit is sent by the poll loop.
    SetNonBlocking(stdin_writer);
    ssize_t sent = write(stdin_writer, options.stdin_bytes.data(), options.stdin_bytes.size());
    if (sent > 0) stdin_sent = static_cast<std::size_t>(sent);
  }

  // Each write to /dev/full fails with ENOSPC; the output pipe then stays unused and result.output
  // empty.
  int full_fd = options.stdout_to_dev_full ? open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
  if (options.stdout_to_dev_full && full_fd < 0) {
    ADD_FAILURE() << "open /dev/full: " << std::strerror(errno);
    return result;
  }
  pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    // Exit code 126 stands for a failed preparation in the child, 127 for a failed execve; the
    // caller sees them as the run's exit code.
    if (chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(stdin_fd, STDIN_FILENO);
    dup2(full_fd >= 0 ? full_fd : out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (options.file_size_limit_bytes) {
      // An ignored signal stays ignored across execve, so a write past the limit fails with EFBIG.
      // With the default action the signal kills the process instead.
      signal(SIGXFSZ, options.file_size_signal_default ? SIG_DFL : SIG_IGN);
      struct rlimit limit = {static_cast<rlim_t>(*options.file_size_limit_bytes),
                             static_cast<rlim_t>(*options.file_size_limit_bytes)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  // Set in parent and child alike, so the group exists whichever runs first and kill(-child) can
  // reach it.
  setpgid(child, child);
  if (full_fd >= 0) close(full_fd);
  // As long as the parent held a write end itself, read would never report end of file and each
  // run would last until its timeout.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(stdin_fd);
  // With everything sent, or nothing to send, closing now lets the program see the end of input
  // right after the last byte.
  if (stdin_writer >= 0 && stdin_sent == options.stdin_bytes.size()) {
    close(stdin_writer);
    stdin_writer = -1;
  }
  SetNonBlocking(out_pipe[0]);
  SetNonBlocking(err_pipe[0]);

  // Feed standard input and drain both outputs until the program has
  // closed them, or the time is up.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // Ends when both outputs are closed, which can be later than the wrapper's own exit if another
  // process still holds them.
  while (out_fd >= 0 || err_fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The negative id signals the whole process group, so the program started by the wrapper
      // dies with it.
      kill(-child, SIGKILL);
      result.timed_out = true;
      break;
    }
    struct pollfd fds[3];
    nfds_t count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    if (stdin_writer >= 0) fds[count++] = {stdin_writer, POLLOUT, 0};
    // Waits one second at most before the deadline is looked at again. After EINTR the revents
    // fields still hold their initial 0, so the loop below passes over them.
    int ready = poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) {
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      kill(-child, SIGKILL);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Tests for any event, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // that follows then returns 0.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == stdin_writer) {
        ssize_t sent = write(stdin_writer, options.stdin_bytes.data() + stdin_sent,
                             options.stdin_bytes.size() - stdin_sent);
        if (sent > 0) stdin_sent += static_cast<std::size_t>(sent);
        // EAGAIN means the pipe is full again and the rest waits for another round; other errors
        // end the feeding.
        if ((sent < 0 && errno != EAGAIN) || stdin_sent == options.stdin_bytes.size()) {
          close(stdin_writer);
          stdin_writer = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == out_fd ? result.output : result.error_output).append(buffer, got);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // The outputs are still open here only after a timeout or a poll error; the input may also be
  // left over when the program ended without reading it all.
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  if (stdin_writer >= 0) close(stdin_writer);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // Follows the shell's convention: a run killed by SIGKILL (9), as after a timeout, gives 137.
    result.exit_code = 128 + WTERMSIG(status);
  }
  return result;
}

// The faketime wrapper names its semaphore after its own process id; one
// left behind by a wrapper that was killed makes a later wrapper with the
// same id fail before it starts the program. Nothing ran then, so the run
// is repeated (with another process id).
bool WrapperCouldNotStart(const RunResult& result) {
  // rfind with position 0 matches at the very start only, so the same text further down in the
  // error output does not cause a repeat.
  return result.exit_code != 0 && result.output.empty() &&
         result.error_output.rfind("faketime: sem_open:", 0) == 0;
}

}  // namespace

RunResult RunCandles(const std::string& program, const std::string& work_dir,
                     const std::vector<std::string>& args, const std::string& date,
                     RunOptions options) {
  RunResult result;
  // After five failed starts the last result is returned as it is, so the test shows the wrapper's
  // message.
  for (int attempt = 0; attempt < 5; ++attempt) {
    result = RunOnce(program, work_dir, args, date, options);
    if (!WrapperCouldNotStart(result)) break;
  }
  return result;
}
