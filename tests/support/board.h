// Shared harness of the end-to-end, terminal and tool tests: the programs
// under test, configuration files, a board tree in a temporary directory,
// and a run of a built program on a fake date (libfaketime) with its console
// output captured. User files are written by the one record encoder
// (mkusers/user_record_writer.h).
//
//   TempBoard board;
//   board.Write("candles.cfg", ConfigText(ConfigLines{}));
//   board.Write("bbs/mwork/users.dat",
//               UserFileBytes(kLayout5xx, {{"JOHN DOE", "", "05/03/60", 10}}));
//   RunResult run = RunCandles(Candles5().path, board.Root(), {}, "1996-05-03 12:00:00");
//   EXPECT_EQ(run.exit_code, 0);
//   EXPECT_EQ(board.Read("BDAY.TXT"), expected_bulletin);
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mkusers/user_record_writer.h"
#include "support/child_process.h"
#include "support/fake_date.h"
#include "userfile/user_record_layout.h"

// ---------------------------------------------------------------------------
// The programs under test.

struct ProgramUnderTest {
  std::string name;                // "candles5" or "candles10"
  std::string path;                // the built executable
  const UserRecordLayout* layout;  // the user-record layout it reads
  std::string edition_text;        // second banner line, before the rights notice
};

// The programs under test: those of this build, or the ones the environment
// names (CANDLES5_PATH, CANDLES10_PATH), e.g. the Windows build's .exe files.
const ProgramUnderTest& Candles5();
const ProgramUnderTest& Candles10();

// The programs of this build, whatever the environment names.
const ProgramUnderTest& NativeCandles5();
const ProgramUnderTest& NativeCandles10();

// True for a Windows program (a name ending in .exe).
bool IsWindowsProgram(const std::string& path);

// True when the programs under test are Windows programs (.exe): each run
// goes through the command that CANDLES_PROGRAM_RUNNER names (e.g.
// scripts/wine-run.sh), and a pipe as standard input through the helper that
// CANDLES_WIN32_PIPE_HELPER names, which makes it a Win32 pipe.
bool TestingWindowsPrograms();

// The program as the first words of a shell command: its path, or for a
// Windows program its runner's path and its own.
std::string ProgramInvocation(const ProgramUnderTest& program);

// The same as the first elements of an argument vector.
std::vector<std::string> ProgramCommand(const std::string& program);

// The parent's variables that a Windows program's runner needs: wine's
// (WINEPREFIX, WINEDEBUG, ...), the runner's (CANDLES_WINE_*), TMPDIR (where
// Debian's wine keeps its server's socket: a client without it starts a
// server of its own), FONTCONFIG_FILE (where wine's font caches are),
// HOME, USER, and the locale (LANG, LC_*), by which wine spells non-ASCII
// names on disk.
std::vector<std::string> RunnerEnvironment();

// Skips the current test when the programs under test are Windows programs:
// for what only a POSIX system has (stop signals, other users, seccomp
// filters, file-size signals, two names that differ only in case).
#define CANDLES_SKIP_FOR_WINDOWS_PROGRAMS(why) \
  if (!TestingWindowsPrograms()) {                \
  } else                                          \
    GTEST_SKIP() << "Windows programs: " << (why)

// Both programs, candles5 first; for INSTANTIATE_TEST_SUITE_P.
std::vector<ProgramUnderTest> BothPrograms();

// Test-name suffix for a parameterised test over ProgramUnderTest.
std::string ProgramName(const ProgramUnderTest& program);

// gtest prints the program by name.
void PrintTo(const ProgramUnderTest& program, std::ostream* out);

// The two banner lines a program starts with, CR LF ended:
//   "CANDLES v" + the project's version + " birthday bulletin generator\r\n"
//   edition text + "  (c) the CANDLES developers, built " + build date + "\r\n"
std::string ExpectedBanner(const ProgramUnderTest& program);
std::string ExpectedBanner(const std::string& program_path);

// ---------------------------------------------------------------------------
// Configuration files.

// The nine configuration lines as texts; the defaults make the Lakeside
// board of the tests (support/lakeside_board.h): bulletin BDAY.TXT in the
// board root, main directory "bbs" (so the user file is
// bbs/mwork/users.dat), colour off, month section on, the remaining days
// only.
struct ConfigLines {
  std::string bulletin_path = "BDAY.TXT";
  std::string main_dir = "bbs";
  std::string colour_flag = "N";
  std::string board_name = "Lakeside BBS";
  std::string today_trailer = "Happy birthday!";
  std::string min_level = "10";
  std::string use_alias = "N";
  std::string month_section = "Y";
  std::string whole_month = "R";
};

// The nine lines, each followed by CR LF.
std::string ConfigText(const ConfigLines& config);

// Each line followed by CR LF: CrLfLines({"a", ""}) == "a\r\n\r\n".
std::string CrLfLines(const std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// The board tree.

// The bytes and modification time of a file, to show it was left alone.
struct FileStamp {
  bool exists = false;
  std::string bytes;
  struct timespec mtime = {};
};
bool operator==(const FileStamp& a, const FileStamp& b);
void PrintTo(const FileStamp& stamp, std::ostream* out);

// A fresh directory made with mkdtemp (under $TMPDIR or /tmp), removed with
// everything in it when the object goes. Relative names are taken from the
// root; '/' separates directories. Every helper fails the current test
// (ADD_FAILURE) when the host operation fails.
class TempBoard {
 public:
  TempBoard();
  ~TempBoard();
  TempBoard(const TempBoard&) = delete;
  TempBoard& operator=(const TempBoard&) = delete;

  // The absolute path of the root directory (no trailing '/').
  const std::string& Root() const { return root_; }

  // Root() + "/" + relative.
  std::string Path(const std::string& relative) const;

  // Creates the directory and its parents.
  void MakeDir(const std::string& relative) const;

  // Writes exactly `bytes` to the file, replacing it; parents are created.
  void Write(const std::string& relative, const std::string& bytes) const;

  // The file's bytes; "" (and a test failure) when it cannot be read.
  std::string Read(const std::string& relative) const;

  // True when an entry of that name exists (file, directory or other).
  bool Exists(const std::string& relative) const;

  // Removes the file or directory tree, if there is one.
  void Remove(const std::string& relative) const;

  // chmod of the entry, e.g. Chmod("BDAY.TXT", 0444) to make it read-only.
  void Chmod(const std::string& relative, mode_t mode) const;

  // Names in the directory ("" is the root), sorted, without "." and "..".
  std::vector<std::string> List(const std::string& relative = "") const;

  // The bytes and modification time of the file (exists false if absent).
  FileStamp Stamp(const std::string& relative) const;

  // Sets the file's modification time to a fixed moment in the past, so
  // that any later write shows in its mtime even on a coarse clock.
  void AgeFile(const std::string& relative) const;

 private:
  std::string root_;
};

// ---------------------------------------------------------------------------
// Running a program.

// How RunCandles starts the program (standard input is one of the kinds of
// support/child_process.h: /dev/null, a pipe or a file).
struct RunOptions {
  StdinSource stdin_source = StdinSource::kDevNull;
  std::string stdin_bytes;
  // RLIMIT_FSIZE for the program in bytes, when set. SIGXFSZ is ignored in
  // the child unless file_size_signal_default is true, which leaves it as
  // `ulimit -f` in a shell does (the program must ignore it itself).
  std::optional<std::uint64_t> file_size_limit_bytes;
  bool file_size_signal_default = false;
  // Standard output goes to /dev/full (every write fails with ENOSPC);
  // RunResult::output then stays empty.
  bool stdout_to_dev_full = false;
  // Further "NAME=value" entries for the program's environment; each takes
  // the place of an entry of the same name (an LD_PRELOAD follows
  // libfaketime).
  std::vector<std::string> extra_environment;
  // The program is killed (SIGKILL) after this long; the result then has
  // timed_out set.
  int timeout_seconds = 120;
  // Runs in the child just before the program starts
  // (ChildOptions::before_exec).
  std::function<bool()> before_exec;
};

// A run's exit code (or 128 + signal), both outputs and whether it timed
// out.
using RunResult = ChildResult;

// Runs `<program> <args...>` (a Windows program through the runner:
// `<runner> [<pipe helper>] <program> <args...>`, with the parent's WINE*
// variables, HOME, USER, LANG and LC_* added to the environment below) on
// `date` ("YYYY-MM-DD hh:mm:ss": libfaketime preloaded, the clock starting
// at that moment and running on; support/fake_date.h; "": today, for a
// command that preloads it itself), with the working
// directory `work_dir`, standard input as `options` says, standard output
// and error captured separately, and an environment of PATH, TZ=UTC,
// ASAN_OPTIONS=verify_asan_link_order=0 (followed by the parent's
// ASAN_OPTIONS), the parent's UBSAN_OPTIONS and LSAN_OPTIONS, and
// options.extra_environment.
RunResult RunCandles(const std::string& program, const std::string& work_dir,
                     const std::vector<std::string>& args, const std::string& date,
                     RunOptions options = {});

// The account a board's nightly run has in the tests that run a program
// as another user than root (the owner of root's files is then a stranger).
inline constexpr unsigned kBoardAccount = 4711;

// "" when RunCandlesAsBoardAccount can run `program` on `work_dir` here: as
// root, with setpriv, a Linux program, and the way from / to both open to
// others; otherwise why not.
std::string WhyNotAsBoardAccount(const std::string& program, const std::string& work_dir);

// Runs the program as RunCandles does, but as kBoardAccount (setpriv, no
// supplementary groups). libfaketime goes into the program only, after the
// change of user: its shared memory made by root would be closed to the
// account.
RunResult RunCandlesAsBoardAccount(const std::string& program, const std::string& work_dir,
                                   const std::vector<std::string>& args, const std::string& date);

// Starts the program as RunCandles runs it (the same environment and
// standard input) and returns at once, for a test that talks to the program
// while it runs or starts several runs together. libfaketime is preloaded
// into the program itself, with FAKETIME=`date` ("@1996-05-03 12:00:00":
// the clock starts at that moment and runs), so that the child is the
// program, or for a Windows program its runner. Standard output and error
// are pipes (Child::output_reader, Child::error_reader); the child leads a
// process group of its own. End it with WaitChild or KillChild.
Child StartCandles(const std::string& program, const std::string& work_dir,
                   const std::vector<std::string>& args, const std::string& date,
                   const RunOptions& options = {});

// Reads the child's standard output into `*output` until it holds `text`;
// false when the output ends first or `timeout_ms` pass.
bool ReadOutputUntil(Child& child, std::string* output, const std::string& text, int timeout_ms);

// Reads the child's standard output and error to their ends, after
// `output` (what was read of standard output so far), closes them, and waits
// for the child's end, unless it was reaped already; after `timeout_ms` the
// child is killed and the result has timed_out set.
RunResult FinishChild(Child& child, std::string output, int timeout_ms);

// Kills the child (its process group) and closes its pipes when it goes out
// of scope, unless it was reaped already: so that a test that stops early
// leaves no process behind.
class ChildReaper {
 public:
  explicit ChildReaper(Child& child) : child_(child) {}
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

 private:
  Child& child_;
};
