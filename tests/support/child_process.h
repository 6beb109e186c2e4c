// Starting a program or a function in a child process for a test, and
// collecting what it writes and how it ends: the one way the end-to-end,
// terminal, tool, preview and console tests start children.
//
//   ChildOptions options;
//   options.working_dir = board.Root();
//   options.stdin_source = StdinSource::kPipe;
//   options.stdin_bytes = "q";
//   options.fake_date = "1996-05-03 12:00:00";
//   ChildResult run = RunChild({program}, options);
//   // run.exit_code, run.output, run.error_output, run.timed_out
//
// A function runs in the child as it is (no exec) and its return value is
// the exit code: RunChild([] { ...; return 0; }, options). StartChild and
// WaitChild are the same start and end for a test that talks to the child
// while it runs (a pseudo-terminal session).
//
// Nothing here fails a test by itself: a child that could not be started
// reports why in start_error.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Where the child's standard input comes from.
enum class StdinSource {
  kDevNull,  // /dev/null
  kPipe,     // a pipe that carries ChildOptions::stdin_bytes, then end of file
  kFile,     // a regular (unlinked) file holding ChildOptions::stdin_bytes
  kPath,     // the file ChildOptions::stdin_path, opened for reading
  kClosed,   // no standard input: descriptor 0 is closed
  kInherit,  // the parent's standard input
};

// Where the child's standard output or standard error goes.
enum class OutputTarget {
  kCapture,     // a pipe, read into ChildResult::output or error_output
  kDevFull,     // /dev/full: every write fails with ENOSPC
  kInherit,     // the parent's
  kDescriptor,  // standard output only: ChildOptions::stdout_descriptor
};

// A resource limit set in the child (soft and hard), e.g. RLIMIT_FSIZE.
struct ResourceLimit {
  int resource;
  std::uint64_t value;
};

// A signal's disposition set in the child before the command starts:
// ignored (SIG_IGN) or the default action (SIG_DFL).
struct SignalSetting {
  int signal_number;
  bool ignored;
};

struct ChildOptions {
  StdinSource stdin_source = StdinSource::kDevNull;
  std::string stdin_bytes;  // kPipe, kFile
  std::string stdin_path;   // kPath
  OutputTarget stdout_target = OutputTarget::kCapture;
  OutputTarget stderr_target = OutputTarget::kCapture;
  // kDescriptor: a descriptor of the caller's (a pipe it reads itself, say);
  // the caller keeps it open and closes it.
  int stdout_descriptor = -1;
  // The child's whole environment ("NAME=value" entries); the parent's when
  // not set. Used for programs only: a function keeps the parent's.
  std::optional<std::vector<std::string>> environment;
  // The child's working directory; the parent's when empty.
  std::string working_dir;
  // A pseudo-terminal's slave side: the child starts a session of its own
  // with it as the controlling terminal and as standard input, output and
  // error, the way a login shell has it. The three settings above are then
  // not used.
  int terminal_fd = -1;
  // The child leads a process group of its own; the end of a timeout then
  // kills the whole group.
  bool own_process_group = false;
  std::vector<ResourceLimit> limits;
  std::vector<SignalSetting> signals;
  // A program (not a function) runs as if it were this day, "YYYY-MM-DD
  // hh:mm:ss": libfaketime preloaded, its clock starting then
  // (support/fake_date.h). The entries libfaketime makes in /dev/shm for the
  // child are removed when it has ended, unless they were there before it
  // started. A child that cannot have libfaketime does not start.
  std::string fake_date;
  // Runs in the child just before the program starts (only async-signal-safe
  // calls, e.g. installing a seccomp filter); false ends the child with
  // exit code 125.
  std::function<bool()> before_exec;
  // RunChild kills the child (SIGKILL) after this long; ChildResult then has
  // timed_out set.
  int timeout_ms = 120000;
};

// How a child ended, with what it wrote on the captured streams.
struct ChildResult {
  int exit_code = -1;        // the exit status, or 128 + signal number
  int signal_number = 0;     // the signal that ended the child; 0 when it exited
  bool timed_out = false;
  std::string output;        // standard output, exact bytes
  std::string error_output;  // standard error (sanitizer reports land here)
  std::string start_error;   // why the child did not start; "" when it did
};

// gtest prints a result as its exit code and both outputs.
void PrintTo(const ChildResult& result, std::ostream* out);

// Runs the program `argv[0]` (a path: there is no search of PATH) with
// `argv` and `options`, feeds its standard input, collects both outputs
// until it closes them, and waits for its end. In the child, a working
// directory, limit or signal that cannot be set ends it with exit code
// 126; a program that cannot be started, with 127.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// The same for `body` run in the child; its return value is the exit code.
ChildResult RunChild(const std::function<int()>& body, const ChildOptions& options);

// A child that was started: its process id and the parent's ends of its
// pipes (-1 where there is none).
struct Child {
  pid_t pid = -1;
  bool own_process_group = false;
  int stdin_writer = -1;         // kPipe: the bytes not yet sent go here
  std::size_t stdin_sent = 0;    // kPipe: bytes of stdin_bytes already sent
  int output_reader = -1;        // kCapture standard output
  int error_reader = -1;         // kCapture standard error
  std::string start_error;       // why the child did not start; "" when it did
  // libfaketime's entries for this child (ChildOptions::fake_date) that were
  // not there before it started: removed once it has ended.
  std::vector<std::string> fake_date_entries;
};

// Starts `argv` or `body` as RunChild does and returns at once; the caller
// reads the pipes (or the terminal) and ends with WaitChild or KillChild.
// The pipes' ends are the caller's to close.
Child StartChild(const std::vector<std::string>& argv, const ChildOptions& options);

// The same for `body` run in the child.
Child StartChild(const std::function<int()>& body, const ChildOptions& options);

// How a child stands after WaitChild.
struct ChildEnd {
  bool ended = false;     // false: still there when the wait was over
  bool stopped = false;   // stopped by a signal (only when stops were asked for)
  int exit_code = -1;     // the exit status, or 128 + signal number
  int signal_number = 0;  // the signal that ended it; 0 when it exited
};

// Waits up to `timeout_ms` for the child to end (0: only looks; negative:
// as long as it takes). With `report_stops`, a stop also ends the wait,
// with `stopped` set. A child that ended is reaped (its pid becomes -1),
// and what libfaketime left of it removed.
ChildEnd WaitChild(Child& child, int timeout_ms, bool report_stops = false);

// Kills the child (its process group when it leads one) with SIGKILL and
// reaps it, as WaitChild does; nothing when it has already been reaped.
void KillChild(Child& child);

// The exit code a wait status stands for: the exit status, or 128 + the
// number of the signal that ended the process; -1 for anything else.
int ExitCodeOfStatus(int status);

// The first executable `name` in the directories of $PATH; "" when there
// is none.
std::string FindOnPath(const std::string& name);

// Both sides of a pseudo-terminal: the master is the keyboard and screen of
// a test, the slave the terminal a child runs on (ChildOptions::terminal_fd).
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string slave_name;  // e.g. "/dev/pts/3"
  std::string error;       // why it could not be opened; "" when it was
};

// Opens a pseudo-terminal of `rows` by `columns`, both sides close-on-exec
// and the master non-blocking. On failure both descriptors are -1.
PseudoTerminal OpenPseudoTerminal(int rows, int columns);
