// A program run on a pseudo-terminal of its own, as a sysop runs it at the
// keyboard: the test types keys, reads every byte the terminal receives,
// and looks at the terminal's settings before and after.
//
//   TerminalSession session;
//   session.Start(Candles5().path, {}, board.Root(), "1996-05-03 12:00:00");
//   session.WaitForOutput("\x1b[25G", 10000);
//   session.Type("x");
//   TerminalEnd end = session.Wait(30000);
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/child_process.h"

struct TerminalEnd {
  bool ended = false;    // false: still running at the deadline (then killed)
  bool stopped = false;  // a background run was stopped by the terminal (then killed)
  int exit_code = -1;    // the exit status, or 128 + signal number
};

class TerminalSession {
 public:
  TerminalSession();  // opens the pseudo-terminal (a failure fails the test)
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Starts `program` with `args` in `work_dir` (through the shared
  // child-process code; a Windows program through its runner, with
  // RunnerEnvironment() added below: support/board.h), the terminal as its
  // controlling terminal and its standard input, output and error, and an
  // environment of PATH, TZ=UTC and
  // ASAN_OPTIONS=verify_asan_link_order=0, on `date` ("YYYY-MM-DD
  // hh:mm:ss": the clock starts at that moment and runs on; ChildOptions::
  // fake_date). In the background, the program runs in a process group of
  // its own that is not the terminal's foreground group.
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& work_dir, const std::string& date, bool background = false);

  // Reads the terminal until its bytes contain `text` (at least `times`
  // times); false at the deadline or when the program ended without it.
  bool WaitForOutput(const std::string& text, int timeout_ms, int times = 1);

  // Sends `keys` as typed on the keyboard ("\x03" is Ctrl-C).
  void Type(const std::string& keys);

  // Sends `signal_number` to the running program.
  void Signal(int signal_number);

  // Waits until the program has taken the terminal over (single keys, no
  // echo); false at the deadline or when it ended first.
  bool WaitForTakeover(int timeout_ms);

  // Bytes typed that nobody has read yet (they would reach the shell).
  int PendingInputBytes() const;

  // Reads the terminal until the program ends, killing it at the deadline.
  TerminalEnd Wait(int timeout_ms);

  // Every byte the terminal received so far.
  const std::string& Output() const { return output_; }

  // The terminal's settings now.
  struct termios Mode() const;

  // `stty -a` run on the terminal.
  std::string SttyAll() const;

  // Changes the terminal's settings, as a user's `stty` would.
  void SetMode(const struct termios& mode);

 private:
  void ReadAvailable(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;  // kept open so that the terminal and its settings outlive the program
  std::string slave_name_;
  Child child_;
  std::string output_;
};

// The terminal's settings that a program can change, field by field, for
// EXPECT_EQ: "iflag=... oflag=... cflag=... lflag=... cc=..." in hex.
std::string DescribeMode(const struct termios& mode);

// The rows of a screen after `bytes`: CR, LF, backspace, CSI n G (cursor to
// column n), CSI n C and CSI n D (n columns right and left, as wine's
// console draws a cursor move) and printable bytes; other control
// sequences are skipped. Rows
// do not wrap and hold what was written to them, nothing more.
std::vector<std::string> ScreenRows(const std::string& bytes);
