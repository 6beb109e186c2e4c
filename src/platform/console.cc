#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/io_result.h"
#include "platform/process.h"

namespace {

// The terminal is redrawn at most this often while a line is being updated.
constexpr std::int64_t kRedrawIntervalNs = 20'000'000;

// A terminal keyboard is asked for a key at most this often: asking costs
// system calls, and the scan asks before every record.
constexpr std::int64_t kKeyPollIntervalNs = 20'000'000;

constexpr std::size_t kNothingDirty = static_cast<std::size_t>(-1);

struct ConsoleState {
  bool started = false;
  bool on_terminal = false;

  // The current line and the cursor in it (0-based column).
  std::string line;
  std::size_t cursor = 0;

  // Terminal drawing: where the terminal's cursor stands, and the span of
  // the line changed since the last draw.
  std::size_t drawn_cursor = 0;
  std::size_t dirty_from = kNothingDirty;
  std::size_t dirty_to = 0;
  std::int64_t last_draw_ns = -kRedrawIntervalNs;
  std::int64_t last_key_poll_ns = -kKeyPollIntervalNs;

  // Keyboard.
  int pushback = -1;
  bool input_finished = false;
  bool keyboard_is_terminal = false;
  bool terminal_mode_changed = false;
  struct termios saved_mode = {};
};

ConsoleState g_console;
volatile sig_atomic_t g_break_requested = 0;

std::int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Writes all bytes to standard output; false with the code set on failure.
bool SendBytes(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t count = bytes.size();
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, data, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      SetIoResult(DosCodeFromErrno(errno, IoOperation::kWrite));
      return false;
    }
    if (written == 0) {
      SetIoResult(io_code::kDiskWriteError);
      return false;
    }
    data += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void MarkDirty(std::size_t from, std::size_t to) {
  if (g_console.dirty_from == kNothingDirty || from < g_console.dirty_from) g_console.dirty_from = from;
  if (to > g_console.dirty_to) g_console.dirty_to = to;
}

std::string CursorToColumn(std::size_t index) {
  return "\x1b[" + std::to_string(index + 1) + "G";
}

// Sends the changed part of the line to the terminal and puts the terminal's
// cursor where the console's is. Text written in sequence goes out as it is;
// a cursor sequence is sent only where the cursor was placed.
void DrawTerminal() {
  std::string out;
  if (g_console.dirty_from != kNothingDirty) {
    if (g_console.dirty_from != g_console.drawn_cursor) out += CursorToColumn(g_console.dirty_from);
    out.append(g_console.line, g_console.dirty_from, g_console.dirty_to - g_console.dirty_from);
    g_console.drawn_cursor = g_console.dirty_to;
    g_console.dirty_from = kNothingDirty;
    g_console.dirty_to = 0;
  }
  if (g_console.cursor != g_console.drawn_cursor) {
    out += CursorToColumn(g_console.cursor);
    g_console.drawn_cursor = g_console.cursor;
  }
  g_console.last_draw_ns = MonotonicNs();
  if (!out.empty()) SendBytes(out);
}

void PutAtCursor(const char* bytes, std::size_t count) {
  std::size_t from = g_console.cursor;
  if (g_console.line.size() < from + count) g_console.line.resize(from + count, ' ');
  std::memcpy(g_console.line.data() + from, bytes, count);
  g_console.cursor = from + count;
  MarkDirty(from, g_console.cursor);
}

// Ends the line: the terminal gets what is pending and CR LF, a log gets the
// line as it stands and CR LF.
void EndLine() {
  std::string out;
  if (g_console.on_terminal) {
    DrawTerminal();
    if (IoResultPending()) return;
    out = "\r\n";
  } else {
    out = g_console.line + "\r\n";
  }
  g_console.line.clear();
  g_console.cursor = 0;
  g_console.drawn_cursor = 0;
  g_console.dirty_from = kNothingDirty;
  g_console.dirty_to = 0;
  SendBytes(out);
}

void RestoreTerminalMode() {
  if (g_console.terminal_mode_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_console.saved_mode);
    g_console.terminal_mode_changed = false;
  }
}

void OnBreak(int) { g_break_requested = 1; }

void OnFatalSignal(int signal_number) {
  if (g_console.terminal_mode_changed) tcsetattr(STDIN_FILENO, TCSANOW, &g_console.saved_mode);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void SetTerminalModeForRun() {
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  g_console.saved_mode = mode;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) g_console.terminal_mode_changed = true;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (!g_console.terminal_mode_changed) return;
  for (int fatal : {SIGHUP, SIGTERM, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(fatal, &action, nullptr);
  }
}

// Acts on a Ctrl-Break noticed since the last console call.
void HandleBreak() {
  if (!g_break_requested) return;
  g_console.pushback = -1;
  if (g_console.keyboard_is_terminal) tcflush(STDIN_FILENO, TCIFLUSH);
  TakeIoResult();
  PutAtCursor("^C", 2);
  EndLine();
  EndProcess(255);
}

}  // namespace

void ConsoleStart() {
  if (g_console.started) return;
  g_console = ConsoleState();
  g_console.started = true;
  g_console.on_terminal = isatty(STDOUT_FILENO) == 1;
  g_console.keyboard_is_terminal = isatty(STDIN_FILENO) == 1;

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  sigaction(SIGTTOU, &ignore, nullptr);

  struct sigaction on_break = {};
  on_break.sa_handler = OnBreak;  // no SA_RESTART: a blocked read returns
  sigemptyset(&on_break.sa_mask);
  sigaction(SIGINT, &on_break, nullptr);

  if (g_console.keyboard_is_terminal && InForeground()) SetTerminalModeForRun();
}

void ConsoleWrite(const Text& text) {
  HandleBreak();
  if (IoResultPending()) return;
  PutAtCursor(text.data(), text.size());
}

void ConsoleWriteLineEnd() {
  HandleBreak();
  if (IoResultPending()) return;
  EndLine();
}

void ConsoleFlush() {
  if (!g_console.on_terminal || IoResultPending()) return;
  if (MonotonicNs() - g_console.last_draw_ns >= kRedrawIntervalNs) DrawTerminal();
}

void ConsoleMoveToColumn(int column) {
  if (IoResultPending()) return;
  std::size_t index = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  if (index > g_console.line.size()) {
    std::size_t from = g_console.line.size();
    g_console.line.resize(index, ' ');
    MarkDirty(from, index);
  }
  g_console.cursor = index;
}

bool ConsoleKeyPressed() {
  if (g_console.pushback >= 0) return true;
  if (g_console.input_finished) return false;
  if (g_console.keyboard_is_terminal) {
    std::int64_t now = MonotonicNs();
    if (now - g_console.last_key_poll_ns < kKeyPollIntervalNs) return false;
    g_console.last_key_poll_ns = now;
    // A run in the background of a terminal never reads it: that would stop it.
    if (!InForeground()) return false;
  }
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, 0);
  if (ready < 0) {
    if (errno != EINTR) g_console.input_finished = true;
    return false;
  }
  if (ready == 0) return false;
  if (input.revents & POLLNVAL) {
    g_console.input_finished = true;
    return false;
  }
  unsigned char key;
  ssize_t got = read(STDIN_FILENO, &key, 1);
  if (got == 1) {
    g_console.pushback = key;
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) g_console.input_finished = true;
  return false;
}

char ConsoleReadKey() {
  for (;;) {
    HandleBreak();
    if (g_console.pushback >= 0) {
      char key = static_cast<char>(g_console.pushback);
      g_console.pushback = -1;
      return key;
    }
    if (g_console.input_finished) return 0;
    if (g_console.on_terminal) DrawTerminal();
    unsigned char key;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return static_cast<char>(key);
    if (got < 0 && errno == EINTR) continue;
    g_console.input_finished = true;
    return 0;
  }
}

void ConsoleClose() {
  if (!g_console.started) return;
  if (g_console.on_terminal) {
    DrawTerminal();
  } else if (!g_console.line.empty()) {
    SendBytes(g_console.line);
  }
  g_console.line.clear();
  g_console.cursor = 0;
  g_console.dirty_from = kNothingDirty;
  RestoreTerminalMode();
  g_console.started = false;
}
