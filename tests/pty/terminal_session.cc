/*
 * Runs a program on a pseudo-terminal and lets a test act as the person at the keyboard. The
 * session keeps both ends open: keys go in and output comes out through the master, while settings
 * and unread input are queried on the slave. Start() launches the child, then WaitForOutput() and
 * Wait() alternate between checking for its end and moving bytes into the one growing buffer,
 * output_. A background run adds a process in between, which turns a stop by the terminal into an
 * exit status. ScreenRows() replays the collected bytes into the rows a viewer would see.
 */
#include "pty/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/board.h"

namespace {

// Exit status of the background run's group leader when the terminal
// stopped the program.
constexpr int kStoppedStatus = 250;

// In the child that leads the terminal's session: runs the program in a
// process group of its own, with the terminal's streams, and waits for it
// like a shell does for a job put in the background; a stop by the
// terminal ends the job.
int RunInBackground(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& date) {
  ChildOptions job;
  job.stdin_source = StdinSource::kInherit;
  job.stdout_target = OutputTarget::kInherit;
  job.stderr_target = OutputTarget::kInherit;
  job.environment = env;
  job.fake_date = date;
  job.own_process_group = true;
  Child child = StartChild(argv, job);
  if (!child.start_error.empty()) return 127;
  ChildEnd end = WaitChild(child, -1, /*report_stops=*/true);
  if (end.stopped) {
    // A stopped job would stay around unfinished, so it is killed before its group leader exits.
    KillChild(child);
    return kStoppedStatus;
  }
  return end.exit_code;
}

}  // namespace

// On failure both descriptors stay -1, which the destructor takes as nothing to close.
TerminalSession::TerminalSession() {
  PseudoTerminal terminal = OpenPseudoTerminal(25, 80);
  if (!terminal.error.empty()) {
    ADD_FAILURE() << terminal.error;
    return;
  }
  master_ = terminal.master;
  slave_ = terminal.slave;
  slave_name_ = terminal.slave_name;
}

TerminalSession::~TerminalSession() {
  KillChild(child_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void TerminalSession::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& work_dir, const std::string& date,
                            bool background) {
  // A Windows program runs through its runner, with the runner's variables.
  std::vector<std::string> argv = ProgramCommand(program);
  argv.insert(argv.end(), args.begin(), args.end());
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "TZ=UTC",
      "ASAN_OPTIONS=verify_asan_link_order=0"};
  // A first word other than the program itself means that a runner was put in front of it.
  if (argv.front() != program) {
    for (const std::string& entry : RunnerEnvironment()) env.push_back(entry);
  }

  // A new session with the terminal as its controlling terminal, as a
  // login shell has it.
  ChildOptions options;
  options.terminal_fd = slave_;
  options.working_dir = work_dir;
  options.environment = env;
  if (background) {
    // The date is left out of the options here: RunInBackground() sets it on the job it starts.
    child_ = StartChild([&] { return RunInBackground(argv, env, date); }, options);
  } else {
    options.fake_date = date;
    child_ = StartChild(argv, options);
  }
  ASSERT_EQ(child_.start_error, "");
}

// Waits up to timeout_ms for the first bytes only, then reads until read() returns zero or an
// error. This relies on a non-blocking master: otherwise the read after the last byte would wait
// for more output.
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

namespace {

int Occurrences(const std::string& bytes, const std::string& text) {
  int count = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

bool TerminalSession::WaitForOutput(const std::string& text, int timeout_ms, int times) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Occurrences(output_, text) < times) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (child_.pid > 0 && WaitChild(child_, 0).ended) {
      // Bytes written just before the end may still be in the terminal, so they are collected
      // before the final count.
      ReadAvailable(0);
      return Occurrences(output_, text) >= times;
    }
    ReadAvailable(10);
  }
  return true;
}

void TerminalSession::Type(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void TerminalSession::Signal(int signal_number) {
  ASSERT_GT(child_.pid, 0) << "no program running";
  ASSERT_EQ(kill(child_.pid, signal_number), 0) << std::strerror(errno);
}

bool TerminalSession::WaitForTakeover(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // Both flags must be off: with either one still set the result is nonzero and the wait goes
    // on. The loop reads no output, so output_ does not grow here.
    if ((Mode().c_lflag & (ICANON | ECHO)) == 0) return true;
    if (child_.pid <= 0 || WaitChild(child_, 0).ended) return false;
    usleep(1000);
  }
  return false;
}

int TerminalSession::PendingInputBytes() const {
  int count = 0;
  // -1 keeps a failed query apart from 0, an empty input queue.
  if (ioctl(slave_, FIONREAD, &count) != 0) return -1;
  return count;
}

TerminalEnd TerminalSession::Wait(int timeout_ms) {
  TerminalEnd end;
  if (child_.pid <= 0) {
    ADD_FAILURE() << "no program running (or its end was already taken)";
    return end;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  ChildEnd child_end;
  for (;;) {
    child_end = WaitChild(child_, 0);
    if (child_end.ended) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      KillChild(child_);
      ReadAvailable(0);
      return end;
    }
    // Reading while waiting keeps the terminal's buffer from filling up, which would block the
    // program in a write.
    ReadAvailable(10);
  }
  ReadAvailable(50);
  end.ended = true;
  end.exit_code = child_end.exit_code;
  // The stop was seen in another process, the group leader, so it arrives here only as that
  // process's exit status.
  end.stopped = end.exit_code == kStoppedStatus;
  return end;
}

struct termios TerminalSession::Mode() const {
  struct termios mode = {};
  EXPECT_EQ(tcgetattr(slave_, &mode), 0) << std::strerror(errno);
  return mode;
}

void TerminalSession::SetMode(const struct termios& mode) {
  // TCSANOW applies the change at once, without waiting for pending output or discarding typed
  // input.
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0) << std::strerror(errno);
}

std::string TerminalSession::SttyAll() const {
  std::string stty = FindOnPath("stty");
  if (stty.empty()) {
    ADD_FAILURE() << "stty not found";
    return "";
  }
  ChildOptions options;
  options.timeout_ms = 30000;
  ChildResult run = RunChild({stty, "-a", "-F", slave_name_}, options);
  std::string text = run.output + run.error_output;
  EXPECT_EQ(run.exit_code, 0) << text << run.start_error;
  return text;
}

std::string DescribeMode(const struct termios& mode) {
  // With 32-bit flags the longest first part is 63 characters, which with the terminating null
  // just fills the 64 bytes.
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
    // Unsigned, so that bytes from 0x80 up, such as 0xC4, pass the printable test below even where
    // char is signed.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      // A line feed keeps the column: "ab\ncd" puts "cd" at index 2 of the second row.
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
        // Columns count from 1 on the terminal and from 0 here: 25 becomes index 24, and a missing
        // number, read as 0, becomes index 0.
        column = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
      } else if (bytes[end] == 'C') {
        column += static_cast<std::size_t>(count > 1 ? count : 1);
      } else if (bytes[end] == 'D') {
        std::size_t back = static_cast<std::size_t>(count > 1 ? count : 1);
        column = column > back ? column - back : 0;
      }
      // The loop's own increment then steps past the sequence's final byte.
      i = end;
    } else if (c >= 0x20) {
      std::string& line = rows[row];
      // Only a write widens a row: a byte at index 24 of a 5-character row first fills indexes 5
      // to 23 with spaces.
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = static_cast<char>(c);
    }
  }
  return rows;
}
