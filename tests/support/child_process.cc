#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/fake_date.h"

namespace {

std::vector<char*> PointerArray(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A regular file holding `bytes`, already unlinked, positioned at 0.
int UnlinkedFileWith(const std::string& bytes) {
  char name[] = "/tmp/candles-test-stdin-XXXXXX";
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) return -1;
  unlink(name);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The descriptors the child's standard streams are made from; -1 where the
// stream is inherited (or, for standard input, closed).
struct ChildStreams {
  int stdin_fd = -1;
  int stdin_writer = -1;  // the parent's end of a kPipe
  int stdout_fd = -1;
  int stdout_reader = -1;
  int stderr_fd = -1;
  int stderr_reader = -1;

  void CloseAll() {
    for (int* fd : {&stdin_fd, &stdin_writer, &stdout_fd, &stdout_reader, &stderr_fd,
                    &stderr_reader}) {
      CloseIfOpen(*fd);
    }
  }
};

// Opens what `options` asks for; "" or what failed.
std::string OpenStreams(const ChildOptions& options, ChildStreams& streams) {
  if (options.terminal_fd >= 0) return "";
  switch (options.stdin_source) {
    case StdinSource::kDevNull:
      streams.stdin_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case StdinSource::kPipe: {
      int in_pipe[2];
      if (pipe2(in_pipe, O_CLOEXEC) == 0) {
        streams.stdin_fd = in_pipe[0];
        streams.stdin_writer = in_pipe[1];
      }
      break;
    }
    case StdinSource::kFile:
      streams.stdin_fd = UnlinkedFileWith(options.stdin_bytes);
      break;
    case StdinSource::kPath:
      streams.stdin_fd = open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case StdinSource::kClosed:
    case StdinSource::kInherit:
      break;
  }
  bool needs_stdin = options.stdin_source != StdinSource::kClosed &&
                     options.stdin_source != StdinSource::kInherit;
  if (needs_stdin && streams.stdin_fd < 0) {
    return std::string("preparing standard input: ") + std::strerror(errno);
  }
  struct Target {
    OutputTarget target;
    int* fd;
    int* reader;
  } targets[] = {{options.stdout_target, &streams.stdout_fd, &streams.stdout_reader},
                 {options.stderr_target, &streams.stderr_fd, &streams.stderr_reader}};
  for (const Target& t : targets) {
    if (t.target == OutputTarget::kCapture) {
      int out_pipe[2];
      if (pipe2(out_pipe, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
      *t.reader = out_pipe[0];
      *t.fd = out_pipe[1];
    } else if (t.target == OutputTarget::kDevFull) {
      *t.fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (*t.fd < 0) return std::string("open /dev/full: ") + std::strerror(errno);
    } else if (t.target == OutputTarget::kDescriptor) {
      if (t.fd != &streams.stdout_fd) return "only standard output can be a given descriptor";
      *t.fd = fcntl(options.stdout_descriptor, F_DUPFD_CLOEXEC, 0);
      if (*t.fd < 0) return std::string("standard output descriptor: ") + std::strerror(errno);
    }
  }
  return "";
}

// In the child, before libfaketime is loaded: one bit for each of its
// entries for this process (kFakeDateEntryPrefixes, in order) that is
// already there. Only async-signal-safe calls.
unsigned char FakeDateEntriesPresent() {
  char digits[24];
  std::size_t count = 0;
  for (unsigned long pid = static_cast<unsigned long>(getpid()); count == 0 || pid > 0; pid /= 10) {
    digits[count++] = static_cast<char>('0' + pid % 10);
  }
  unsigned char present = 0;
  unsigned char bit = 1;
  for (const char* prefix : kFakeDateEntryPrefixes) {
    char path[128];
    std::size_t length = std::strlen(prefix);
    std::memcpy(path, prefix, length);
    for (std::size_t i = 0; i < count; ++i) path[length + i] = digits[count - 1 - i];
    path[length + count] = '\0';
    if (access(path, F_OK) == 0) present |= bit;
    bit = static_cast<unsigned char>(bit << 1);
  }
  return present;
}

// What libfaketime left of a child that has ended but is not yet reaped
// (its process id cannot have been given to another process yet).
void RemoveFakeDateEntries(Child& child) {
  for (const std::string& path : child.fake_date_entries) unlink(path.c_str());
  child.fake_date_entries.clear();
}

// In the child: puts the streams, the terminal, the directory, the limits
// and the signals in place. Only async-signal-safe calls. Returns false
// when something could not be set.
bool SetUpChild(const ChildOptions& options, ChildStreams& streams) {
  if (options.own_process_group) setpgid(0, 0);
  if (options.terminal_fd >= 0) {
    int terminal = dup(options.terminal_fd);
    if (terminal < 0 || login_tty(terminal) != 0) return false;
  } else {
    // The parent's ends stay with the parent: a function child that held
    // the writer of its own standard input would never see its end.
    CloseIfOpen(streams.stdin_writer);
    CloseIfOpen(streams.stdout_reader);
    CloseIfOpen(streams.stderr_reader);
    if (options.stdin_source == StdinSource::kClosed) close(STDIN_FILENO);
    if (streams.stdin_fd >= 0) dup2(streams.stdin_fd, STDIN_FILENO);
    if (streams.stdout_fd >= 0) dup2(streams.stdout_fd, STDOUT_FILENO);
    if (streams.stderr_fd >= 0) dup2(streams.stderr_fd, STDERR_FILENO);
    for (int* fd : {&streams.stdin_fd, &streams.stdout_fd, &streams.stderr_fd}) {
      if (*fd > STDERR_FILENO) CloseIfOpen(*fd);
    }
  }
  if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) return false;
  for (const SignalSetting& setting : options.signals) {
    signal(setting.signal_number, setting.ignored ? SIG_IGN : SIG_DFL);
  }
  for (const ResourceLimit& limit : options.limits) {
    struct rlimit value = {static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
    if (setrlimit(limit.resource, &value) != 0) return false;
  }
  return true;
}

// Forks; the child sets itself up and runs `run` (which does not return).
// For a `program` (exec'd by `run`) under a fake date, the child first
// reports which of libfaketime's entries for its process id are there
// already: only the others are its own.
Child StartWith(const ChildOptions& options, const std::function<void()>& run, bool program) {
  Child child;
  child.own_process_group = options.own_process_group;
  ChildStreams streams;
  child.start_error = OpenStreams(options, streams);
  if (!child.start_error.empty()) {
    streams.CloseAll();
    return child;
  }
  int report[2] = {-1, -1};
  if (program && !options.fake_date.empty() && pipe2(report, O_CLOEXEC) != 0) {
    child.start_error = std::string("pipe: ") + std::strerror(errno);
    streams.CloseAll();
    return child;
  }
  // Whatever fits goes into the pipe before the child starts, so that a
  // key is already waiting when it first looks.
  if (streams.stdin_writer >= 0) {
    SetNonBlocking(streams.stdin_writer);
    ssize_t sent =
        write(streams.stdin_writer, options.stdin_bytes.data(), options.stdin_bytes.size());
    if (sent > 0) child.stdin_sent = static_cast<std::size_t>(sent);
  }
  // Nothing buffered in the parent may be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    child.start_error = std::string("fork: ") + std::strerror(errno);
    streams.CloseAll();
    CloseIfOpen(report[0]);
    CloseIfOpen(report[1]);
    return child;
  }
  if (pid == 0) {
    if (!SetUpChild(options, streams)) _exit(126);
    if (report[1] >= 0) {
      unsigned char present = FakeDateEntriesPresent();
      if (write(report[1], &present, 1) != 1) _exit(126);
      close(report[1]);
    }
    if (program && options.before_exec && !options.before_exec()) _exit(125);
    run();
    _exit(127);
  }
  child.pid = pid;
  if (options.own_process_group) setpgid(pid, pid);
  if (report[0] >= 0) {
    CloseIfOpen(report[1]);
    unsigned char present = 0xFF;  // no report (the child failed first): nothing is its own
    while (read(report[0], &present, 1) < 0 && errno == EINTR) {
    }
    CloseIfOpen(report[0]);
    std::vector<std::string> entries = FakeDateEntries(pid);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if ((present & (1u << i)) == 0) child.fake_date_entries.push_back(entries[i]);
    }
  }
  CloseIfOpen(streams.stdin_fd);
  CloseIfOpen(streams.stdout_fd);
  CloseIfOpen(streams.stderr_fd);
  if (streams.stdin_writer >= 0 && child.stdin_sent == options.stdin_bytes.size()) {
    CloseIfOpen(streams.stdin_writer);
  }
  child.stdin_writer = streams.stdin_writer;
  child.output_reader = streams.stdout_reader;
  child.error_reader = streams.stderr_reader;
  return child;
}

// Feeds standard input and drains both outputs until the child has closed
// them or the deadline passes; then waits for its end.
ChildResult Collect(Child& child, const ChildOptions& options) {
  ChildResult result;
  if (!child.start_error.empty()) {
    result.start_error = child.start_error;
    return result;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
  auto left_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  if (child.output_reader >= 0) SetNonBlocking(child.output_reader);
  if (child.error_reader >= 0) SetNonBlocking(child.error_reader);
  while (child.output_reader >= 0 || child.error_reader >= 0) {
    long long left = left_ms();
    if (left <= 0) break;
    struct pollfd fds[3];
    nfds_t count = 0;
    if (child.output_reader >= 0) fds[count++] = {child.output_reader, POLLIN, 0};
    if (child.error_reader >= 0) fds[count++] = {child.error_reader, POLLIN, 0};
    if (child.stdin_writer >= 0) fds[count++] = {child.stdin_writer, POLLOUT, 0};
    int ready = poll(fds, count, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) {
      result.start_error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == child.stdin_writer) {
        ssize_t sent = write(child.stdin_writer, options.stdin_bytes.data() + child.stdin_sent,
                             options.stdin_bytes.size() - child.stdin_sent);
        if (sent > 0) child.stdin_sent += static_cast<std::size_t>(sent);
        if ((sent < 0 && errno != EAGAIN) || child.stdin_sent == options.stdin_bytes.size()) {
          CloseIfOpen(child.stdin_writer);
        }
        continue;
      }
      bool is_output = fds[i].fd == child.output_reader;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (is_output ? result.output : result.error_output)
            .append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseIfOpen(is_output ? child.output_reader : child.error_reader);
      }
    }
  }
  CloseIfOpen(child.output_reader);
  CloseIfOpen(child.error_reader);
  CloseIfOpen(child.stdin_writer);

  ChildEnd end = WaitChild(child, static_cast<int>(std::max<long long>(left_ms(), 0)));
  if (!end.ended) {
    KillChild(child);
    result.timed_out = true;
    return result;
  }
  result.exit_code = end.exit_code;
  result.signal_number = end.signal_number;
  return result;
}

}  // namespace

void PrintTo(const ChildResult& result, std::ostream* out) {
  *out << "exit " << result.exit_code << (result.timed_out ? " (timed out)" : "");
  if (!result.start_error.empty()) *out << " (not started: " << result.start_error << ")";
  *out << "\n--- stdout ---\n" << result.output << "\n--- stderr ---\n" << result.error_output;
}

namespace {

// The program's environment: the one asked for (the parent's when none),
// with libfaketime's entries for a fake date; libfaketime goes first in an
// LD_PRELOAD that is there already.
std::vector<std::string> ProgramEnvironment(const ChildOptions& options, std::string* error) {
  std::vector<std::string> env;
  if (options.environment) {
    env = *options.environment;
  } else {
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  }
  if (options.fake_date.empty()) return env;
  std::vector<std::string> fake = FakeDateEnvironment(options.fake_date);
  if (fake.empty()) {
    *error = "libfaketime.so.1 is not installed (Debian package libfaketime)";
    return env;
  }
  for (const std::string& entry : fake) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    auto same = std::find_if(env.begin(), env.end(),
                             [&](const std::string& e) { return e.starts_with(name); });
    if (same == env.end()) {
      env.push_back(entry);
    } else if (name == "LD_PRELOAD=" && same->size() > name.size()) {
      *same = entry + ":" + same->substr(name.size());
    } else {
      *same = entry;
    }
  }
  return env;
}

}  // namespace

Child StartChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  Child child;
  if (argv.empty()) {
    child.start_error = "no program given";
    return child;
  }
  // Everything exec needs is made before the fork.
  std::vector<std::string> argv_texts = argv;
  std::vector<std::string> env_texts = ProgramEnvironment(options, &child.start_error);
  if (!child.start_error.empty()) return child;
  std::vector<char*> argv_pointers = PointerArray(argv_texts);
  std::vector<char*> env_pointers = PointerArray(env_texts);
  return StartWith(
      options, [&] { execve(argv_pointers[0], argv_pointers.data(), env_pointers.data()); },
      /*program=*/true);
}

Child StartChild(const std::function<int()>& body, const ChildOptions& options) {
  return StartWith(options, [&] { _exit(body()); }, /*program=*/false);
}

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  Child child = StartChild(argv, options);
  return Collect(child, options);
}

ChildResult RunChild(const std::function<int()>& body, const ChildOptions& options) {
  Child child = StartChild(body, options);
  return Collect(child, options);
}

namespace {

// Reaps a child that has ended (seen with WNOWAIT), after removing what
// libfaketime left of it while its process id is still its own.
int Reap(Child& child) {
  RemoveFakeDateEntries(child);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = -1;
  return status;
}

}  // namespace

ChildEnd WaitChild(Child& child, int timeout_ms, bool report_stops) {
  ChildEnd end;
  if (child.pid <= 0) return end;
  // The end is looked at without reaping (WNOWAIT): Reap cleans up first.
  const int flags = WEXITED | WNOWAIT | (report_stops ? WSTOPPED : 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto pause = std::chrono::microseconds(200);
  siginfo_t info;
  for (;;) {
    info = {};  // si_pid stays 0 when there is nothing to report yet
    int result = waitid(P_PID, static_cast<id_t>(child.pid), &info,
                        flags | (timeout_ms < 0 ? 0 : WNOHANG));
    if (result == 0 && info.si_pid == child.pid) break;
    if (result < 0 && errno != EINTR) return end;
    if (result == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return end;
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
  }
  if (info.si_code == CLD_STOPPED) {
    // Taken, so that the next wait does not report the same stop.
    int status = 0;
    waitpid(child.pid, &status, WUNTRACED | WNOHANG);
    end.stopped = true;
    return end;  // still there: the caller kills it
  }
  int status = Reap(child);
  end.ended = true;
  end.exit_code = ExitCodeOfStatus(status);
  if (WIFSIGNALED(status)) end.signal_number = WTERMSIG(status);
  return end;
}

void KillChild(Child& child) {
  if (child.pid <= 0) return;
  kill(child.own_process_group ? -child.pid : child.pid, SIGKILL);
  siginfo_t info = {};
  while (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  Reap(child);
}

int ExitCodeOfStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

PseudoTerminal OpenPseudoTerminal(int rows, int columns) {
  PseudoTerminal terminal;
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  char name[128] = {};
  if (openpty(&terminal.master, &terminal.slave, name, nullptr, &size) != 0) {
    terminal.error = std::string("openpty: ") + std::strerror(errno);
    terminal.master = terminal.slave = -1;
    return terminal;
  }
  terminal.slave_name = name;
  fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(terminal.master);
  return terminal;
}
