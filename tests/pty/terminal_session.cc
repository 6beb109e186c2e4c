#include "pty/terminal_session.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "e2e/board.h"

namespace {

// Exit status of the background run's group leader when the terminal
// stopped the program.
constexpr int kStoppedStatus = 250;

std::string LibFaketimePath() {
  const char* known = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (access(known, R_OK) == 0) return known;
  glob_t found;
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  }
  globfree(&found);
  return path;
}

std::vector<char*> PointerArray(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// In the child: runs the program in a process group of its own and waits
// for it like a shell does for a job put in the background; a stop by the
// terminal ends the job.
[[noreturn]] void RunInBackground(char** argv, char** envp) {
  pid_t job = fork();
  if (job < 0) _exit(127);
  if (job == 0) {
    setpgid(0, 0);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) {
    kill(job, SIGKILL);
    waitpid(job, &status, 0);
    _exit(kStoppedStatus);
  }
  _exit(ExitCodeOf(status));
}

}  // namespace

TerminalSession::TerminalSession() {
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  char name[128] = {};
  if (openpty(&master_, &slave_, name, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  slave_name_ = name;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void TerminalSession::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& work_dir, const std::string& fake_time,
                            bool background) {
  std::string faketime_library = LibFaketimePath();
  ASSERT_FALSE(faketime_library.empty()) << "libfaketime.so.1 not found";
  // A Windows program runs through its runner, with the runner's variables.
  std::vector<std::string> argv_texts = ProgramCommand(program);
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  const char* path = std::getenv("PATH");
  std::vector<std::string> env_texts = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "TZ=UTC",
      "ASAN_OPTIONS=verify_asan_link_order=0", "LD_PRELOAD=" + faketime_library,
      "FAKETIME=" + fake_time};
  if (argv_texts.front() != program) {
    for (const std::string& entry : RunnerEnvironment()) env_texts.push_back(entry);
  }
  std::vector<char*> argv = PointerArray(argv_texts);
  std::vector<char*> envp = PointerArray(env_texts);

  child_ = fork();
  ASSERT_GE(child_, 0) << "fork: " << std::strerror(errno);
  if (child_ == 0) {
    // A new session with the terminal as its controlling terminal, as a
    // login shell has it.
    int slave = dup(slave_);
    if (slave < 0 || login_tty(slave) != 0 || chdir(work_dir.c_str()) != 0) _exit(127);
    if (background) RunInBackground(argv.data(), envp.data());
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

void TerminalSession::ReadAvailable(int timeout_ms) {
  struct pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool TerminalSession::WaitForOutput(const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    int status;
    if (child_ > 0 && waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      ReadAvailable(0);
      return output_.find(text) != std::string::npos;
    }
    ReadAvailable(10);
  }
  return true;
}

void TerminalSession::Type(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void TerminalSession::Signal(int signal_number) {
  ASSERT_GT(child_, 0) << "no program running";
  ASSERT_EQ(kill(child_, signal_number), 0) << std::strerror(errno);
}

bool TerminalSession::WaitForTakeover(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if ((Mode().c_lflag & (ICANON | ECHO)) == 0) return true;
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      return false;
    }
    usleep(1000);
  }
  return false;
}

int TerminalSession::PendingInputBytes() const {
  int count = 0;
  if (ioctl(slave_, FIONREAD, &count) != 0) return -1;
  return count;
}

TerminalEnd TerminalSession::Wait(int timeout_ms) {
  TerminalEnd end;
  if (child_ <= 0) {
    ADD_FAILURE() << "no program running (or its end was already taken)";
    return end;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
      child_ = -1;
      ReadAvailable(0);
      return end;
    }
    ReadAvailable(10);
  }
  child_ = -1;
  ReadAvailable(50);
  end.ended = true;
  end.exit_code = ExitCodeOf(status);
  end.stopped = end.exit_code == kStoppedStatus;
  return end;
}

struct termios TerminalSession::Mode() const {
  struct termios mode = {};
  EXPECT_EQ(tcgetattr(slave_, &mode), 0) << std::strerror(errno);
  return mode;
}

void TerminalSession::SetMode(const struct termios& mode) {
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0) << std::strerror(errno);
}

std::string TerminalSession::SttyAll() const {
  std::string command = "stty -a -F " + slave_name_ + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen: " << std::strerror(errno);
    return "";
  }
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << text;
  return text;
}

std::string DescribeMode(const struct termios& mode) {
  char text[64];
  std::string out;
  std::snprintf(text, sizeof text, "iflag=%x oflag=%x cflag=%x lflag=%x cc=", mode.c_iflag,
                mode.c_oflag, mode.c_cflag, mode.c_lflag);
  out = text;
  for (cc_t c : mode.c_cc) {
    std::snprintf(text, sizeof text, "%02x", c);
    out += text;
  }
  return out;
}

std::vector<std::string> ScreenRows(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
      if (rows.size() <= row) rows.resize(row + 1);
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end >= bytes.size()) break;
      int count = std::atoi(bytes.substr(i + 2, end - i - 2).c_str());
      if (bytes[end] == 'G') {
        column = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
      } else if (bytes[end] == 'C') {
        column += static_cast<std::size_t>(count > 1 ? count : 1);
      } else if (bytes[end] == 'D') {
        std::size_t back = static_cast<std::size_t>(count > 1 ? count : 1);
        column = column > back ? column - back : 0;
      }
      i = end;
    } else if (c >= 0x20) {
      std::string& line = rows[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = static_cast<char>(c);
    }
  }
  return rows;
}
