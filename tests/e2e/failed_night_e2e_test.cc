// A night that fails or is stopped changes nothing: callers keep last
// night's bulletin and its backup, and a second bad night leaves the same.
// Also the runs that start with a closed standard stream, and a run as the
// board's own (non-root) user.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

constexpr char kLastNight[] = "last night's bulletin\r\n\xC4\xC4\xC4\r\n";
constexpr char kOlderBackup[] = "the night before\r\n";

class FailedNightTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  FailedNightTest() : BoardTest(GetParam()) {}

  // The board as it stands before the night: last night's bulletin and the
  // backup of the night before.
  void WritePreviousNights() {
    board_.Write("BDAY.TXT", kLastNight);
    board_.Write("BDAY.BAK", kOlderBackup);
  }

  // Last night's bulletin and the older backup are as they were, and the
  // run left nothing of its own.
  void ExpectPreviousNightsKept(const std::string& what) {
    EXPECT_EQ(board_.Read("BDAY.TXT"), kLastNight) << what;
    EXPECT_EQ(board_.Read("BDAY.BAK"), kOlderBackup) << what;
    EXPECT_EQ(board_.List(),
              (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}))
        << what;
  }

  // Runs under strace need its program, a kernel that lets it trace, and
  // LeakSanitizer off (it cannot run under a tracer): the options for such
  // a run, or in `why_not` why it cannot be made here.
  RunOptions TracedRunOptions(std::string& why_not) {
    RunOptions options;
    options.extra_environment = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    if (access(kStrace, X_OK) != 0) {
      why_not = "strace is not installed";
      return options;
    }
    RunResult traced = RunCandles(kStrace, board_.Root(), {"-qq", "-o", "/dev/null", "/bin/true"},
                                  kFriday3May1996, options);
    if (traced.exit_code != 0) why_not = "strace cannot trace here: " + traced.error_output;
    return options;
  }

  static constexpr const char* kStrace = "/usr/bin/strace";
};

struct FailedEnd {
  const char* what;
  std::function<void()> make;
  int exit_code;
  std::string (*console_after_backup)(const ProgramUnderTest& program);
};

TEST_P(FailedNightTest, EveryFailureDuringTheRunChangesNothing) {
  const FailedEnd ends[] = {
      {"the user file cannot be opened",
       [this] { board_.MakeDir("bbs/mwork"); }, 1,
       [](const ProgramUnderTest&) {
         return CrLfLines({"", "Press any key to abort.",
                           "Error:  bbs\\mwork\\users.dat could not be opened."});
       }},
      {"the last record is cut short",
       [this] {
         std::string bytes = UserFileBytes(Layout(), LakesideUsers());
         bytes.pop_back();
         WriteUserFileBytes(bytes);
       },
       1,
       [](const ProgramUnderTest&) {
         return ScanStart() +
                Overwritten(ProgressLine(8, 8), 25, "Error:  problem reading users.dat") + "\r\n";
       }},
      {"more birthdays than the name store holds",
       [this] { WriteUsers(std::vector<UserFields>(2286, UserFields{"JANE DOE", "", "05/03/70", 10})); },
       203,
       [](const ProgramUnderTest&) { return ScanStart() + ProgressLine(2286, 2286); }},
  };
  for (const FailedEnd& end : ends) {
    board_.Remove("bbs");
    WriteConfig();
    WritePreviousNights();
    end.make();

    // Two bad nights in a row.
    for (int night = 1; night <= 2; ++night) {
      RunResult run = Run();
      std::string what = std::string(end.what) + ", night " + std::to_string(night);
      EXPECT_EQ(run.exit_code, end.exit_code) << what;
      std::string expected = ConsoleUpToMemoryLine(Program()) +
                             BackupNotice("BDAY.BAK") +
                             end.console_after_backup(Program());
      if (end.exit_code == 203) {
        ASSERT_EQ(run.output.substr(0, expected.size()), expected) << what;
        EXPECT_TRUE(std::regex_match(run.output.substr(expected.size()),
                                     std::regex("Runtime error 203 at 0001:0012\\.\r\n")))
            << what << ": " << run.output.substr(expected.size());
      } else {
        EXPECT_EQ(run.output, expected) << what;
      }
      ExpectPreviousNightsKept(what);
    }
  }
}

// A user file that is beyond doubt the other edition's would give a
// bulletin of nobody: the night fails before the progress line, names the
// program to use, says why on standard error and changes nothing, night
// after night. The records of each file are made in the other edition's
// layout; what is written at the two date places is what the look sees.
struct OtherEditionFile {
  const char* what;
  int users;        // records of the other edition, each with a birth date
  int undated = 0;  // records of the other edition after them, without one
  int empty = 0;    // empty records after those
};

TEST_P(FailedNightTest, AUserFileOfTheOtherEditionIsRefused) {
  const ProgramUnderTest& program = Program();
  const ProgramUnderTest& other = program.layout == &kLayout5xx ? Candles10() : Candles5();
  const OtherEditionFile files[] = {
      {"two records", 2},
      {"one record", 1},
      {"more records than the first look takes", 300},
      {"three dated records in five in use, and empty ones", 3, 2, 4},
  };
  for (const OtherEditionFile& file : files) {
    board_.Remove("bbs");
    WriteConfig();
    WritePreviousNights();
    std::vector<UserFields> users(static_cast<std::size_t>(file.users),
                                  UserFields{"MAY BIRD", "Birdie", "05/03/70", 10});
    users.insert(users.end(), static_cast<std::size_t>(file.undated),
                 UserFields{"NED NODATE", "Ned", "", 10});
    std::string bytes = UserFileBytes(*other.layout, users) +
                        std::string(other.layout->record_size_bytes * file.empty, '\0');
    WriteUserFileBytes(bytes);
    const std::string other_records =
        std::to_string(other.layout->record_size_bytes) + "-byte records";

    for (int night = 1; night <= 2; ++night) {
      RunResult run = Run();
      std::string what = std::string(file.what) + ", night " + std::to_string(night);
      EXPECT_EQ(run.exit_code, 1) << what;
      EXPECT_EQ(run.output, ConsoleUpToMemoryLine(program) + BackupNotice("BDAY.BAK") +
                                CrLfLines({"", "Press any key to abort.",
                                           "Error:  users.dat has " + other_records +
                                               ": use " + other.name + "."}))
          << what;
      EXPECT_EQ(run.error_output,
                ReasonLine(program, board_.Root(), kUserFile,
                           "this is a " + other.name + " user file (" + other_records +
                               "): " + std::to_string(file.users) + " of its " +
                               std::to_string(file.users + file.undated) +
                               " records in use hold a birth date where " + other.name +
                               " keeps it, and none holds one where " + program.name +
                               " reads it"))
          << what;
      ExpectPreviousNightsKept(what);
    }
  }
}

// --- stop signals off a terminal ----------------------------------------------

struct StoppedRun {
  std::string output;        // what the program wrote after the filler
  std::string error_output;  // standard error (sanitizer reports land here)
  int signal_number = 0;     // the signal that ended it; 0 when it exited
  int exit_code = -1;        // its exit status when it exited
};

// Runs the program with standard output on a pipe of one page that already
// holds all but the bytes of `console_before_block`: once the program has
// written those, the page is full and its next write waits for room. The
// test sees that from the pipe itself (the bytes waiting in it come to the
// whole page), and also waits for `also_ready` when it is given (a file the
// program makes after those bytes, which the full pipe alone cannot show),
// sends `signal_number`, then drains the pipe, and the run goes to its end.
StoppedRun RunStoppedAtAWrite(const std::string& program, const std::string& work_dir,
                              const std::string& console_before_block, int signal_number,
                              const std::function<bool()>& also_ready = nullptr) {
  StoppedRun result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  const int page = 4096;
  EXPECT_EQ(fcntl(out[1], F_SETPIPE_SZ, page), page);
  std::string filler(static_cast<std::size_t>(page) - console_before_block.size(), '#');
  EXPECT_EQ(write(out[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));

  // The program itself is the child, so that the signal goes to it.
  ChildOptions options;
  options.stdout_target = OutputTarget::kDescriptor;
  options.stdout_descriptor = out[1];
  options.environment = {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"};
  options.working_dir = work_dir;
  options.fake_date = kFriday3May1996;
  Child child = StartChild({program}, options);
  close(out[1]);
  EXPECT_EQ(child.start_error, "");

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int waiting = 0;
  while (child.pid > 0 && std::chrono::steady_clock::now() < deadline) {
    if (ioctl(out[0], FIONREAD, &waiting) != 0) break;
    if (waiting >= page && (!also_ready || also_ready())) break;
    if (WaitChild(child, 0).ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(waiting, page) << "the program never filled the pipe";
  if (child.pid > 0) kill(child.pid, signal_number);

  char buffer[8192];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  close(out[0]);
  while (child.error_reader >= 0 && (got = read(child.error_reader, buffer, sizeof buffer)) > 0) {
    result.error_output.append(buffer, got);
  }
  if (child.error_reader >= 0) close(child.error_reader);
  ChildEnd end = WaitChild(child, 60000);
  if (!end.ended) KillChild(child);
  result.signal_number = end.signal_number;
  result.exit_code = end.signal_number == 0 ? end.exit_code : -1;
  result.output.erase(0, filler.size());
  return result;
}

TEST_P(FailedNightTest, AStopSignalAfterTheScanStartedChangesNothing) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("stop signals are POSIX's; wine cannot send a console's close event");
  for (int signal_number : {SIGTERM, SIGHUP}) {
    WriteConfig();
    WritePreviousNights();
    WriteUsers(LakesideUsers());
    // Once the program has written this, the user file is open and the
    // previous bulletin moved aside; its next write, of the empty line above
    // the progress line, waits.
    std::string before = ExpectedBanner(Program()) + "\r\nConfig file:  candles.cfg\r\n" +
                         "\r\nAllocated memory:  128000 bytes.\r\n" + BackupNotice("BDAY.BAK") +
                         "\r\nPress any key to abort.\r\n";
    for (int night = 1; night <= 2; ++night) {
      StoppedRun run = RunStoppedAtAWrite(Program().path, board_.Root(), before, signal_number);
      std::string what = std::string(strsignal(signal_number)) + ", night " + std::to_string(night);
      EXPECT_EQ(run.signal_number, signal_number) << what << ": exit code " << run.exit_code;
      EXPECT_EQ(run.error_output, "") << what;
      // The signal finds the program in the write of the empty line, or just
      // before it: a write that waited goes out whole and the stop is acted
      // on at the next one, otherwise at that write, which is then never
      // made. (Which of the two, the pipe cannot tell; the memory host's
      // runs pin the first down.)
      if (run.output != before) {
        EXPECT_EQ(run.output, before + "\r\n") << what;
      }
      ExpectPreviousNightsKept(what);
    }
  }
}

TEST_P(FailedNightTest, AStopSignalAfterTheBulletinIsInPlaceChangesNoFile) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS(
      "stop signals are POSIX's; wine cannot send a console's close event");
  WriteConfig();
  WritePreviousNights();
  WriteUsers(LakesideUsers());
  // The program waits in the write of the closing report's empty line: the
  // new bulletin is whole and in place, the previous one its backup. The
  // full pipe shows the scan's end only, so the signal waits for the new
  // bulletin to have taken its name as well: one that came before would
  // cancel the night.
  std::string before = ConsoleUpToMemoryLine(Program()) + BackupNotice("BDAY.BAK") + ScanStart() +
                       ProgressLine(9, 9) + "\r\n";
  const std::string fresh = LakesideBulletin(false);
  StoppedRun run = RunStoppedAtAWrite(Program().path, board_.Root(), before, SIGTERM,
                                      [&] { return board_.Read("BDAY.TXT") == fresh; });
  EXPECT_EQ(run.signal_number, SIGTERM) << "exit code " << run.exit_code;
  EXPECT_EQ(run.error_output, "");
  // The stop is acted on at the write that waited, or at the next one once
  // it went out whole; nothing else follows.
  if (run.output != before) {
    EXPECT_EQ(run.output, before + "\r\n");
  }
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
}

// A stop that comes while the new bulletin is written, flushed or closed,
// before the swap, cancels the night: the signal is sent by strace at the
// entry of that call on the temporary file, so it lands there whatever the
// machine's load.
TEST_P(FailedNightTest, AStopWhileTheNewBulletinIsWrittenCancelsTheNight) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("stop signals are POSIX's; wine cannot send a console's close event");
  std::string why_not;
  RunOptions options = TracedRunOptions(why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  const char* strace = kStrace;

  const struct {
    const char* call;  // on the temporary file
    int signal_number;
  } cases[] = {
      {"write", SIGTERM}, {"write", SIGINT}, {"write", SIGHUP}, {"write", SIGQUIT},
      {"fsync", SIGTERM}, {"close", SIGTERM},
  };
  const std::string temporary = board_.Path("BDAY.TXT.candles-new");
  for (const auto& c : cases) {
    WriteConfig();
    WritePreviousNights();
    WriteUsers(LakesideUsers());
    const std::string what = std::string(c.call) + ", " + strsignal(c.signal_number);
    const std::string inject = std::string("inject=") + c.call +
                               ":signal=" + std::to_string(c.signal_number) + ":when=1";
    RunResult run = RunCandles(strace,
                               board_.Root(),
                               {"-qq", "-o", "/dev/null", "-P", temporary, "-e",
                                std::string("trace=") + c.call, "-e", inject, Program().path},
                               kFriday3May1996, options);
    // A break ends as a break does (255, "^C"); a stop by its signal.
    if (c.signal_number == SIGINT) {
      EXPECT_EQ(run.exit_code, 255) << what << ": " << run.output;
      EXPECT_NE(run.output.find("^C\r\n"), std::string::npos) << what << ": " << run.output;
    } else {
      EXPECT_EQ(run.signal_number, c.signal_number) << what << ": exit code " << run.exit_code;
    }
    EXPECT_EQ(run.output.find("Created bulletin file"), std::string::npos) << what;
    EXPECT_EQ(run.error_output, "") << what;
    ExpectPreviousNightsKept(what);
  }
}

// The folder's flush after the swap fails (EIO, sent by strace at the
// second fsync of the run, the first being the new bulletin's): the night
// stands as written, and standard error names the folder with the reason.
TEST_P(FailedNightTest, AFolderFlushThatFailsIsToldOnStandardError) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("the Windows programs flush no folder");
  std::string why_not;
  RunOptions options = TracedRunOptions(why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  const char* strace = kStrace;
  WriteConfig();
  WritePreviousNights();
  WriteUsers(LakesideUsers());
  RunResult run = RunCandles(strace, board_.Root(),
                             {"-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                              "inject=fsync:error=EIO:when=2", Program().path},
                             kFriday3May1996, options);
  EXPECT_EQ(run.exit_code, 0) << run.output << run.error_output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9, "BDAY.TXT"));
  EXPECT_EQ(run.error_output,
            Program().name + ": " + board_.Root() +
                ": could not flush the folder: Input/output error; the new bulletin may not "
                "survive a power cut\n");
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
}

INSTANTIATE_TEST_SUITE_P(Programs, FailedNightTest, ::testing::ValuesIn(BothPrograms()),
                         [](const auto& info) { return ProgramName(info.param); });

// --- closed standard streams, letter case, the board's own user ---------------

class StartUpTest : public BoardTest {};

// `command` run by the shell in the board's root on Friday, 3 May 1996.
RunResult RunShell(const TempBoard& board, const std::string& command) {
  return RunCandles("/bin/sh", board.Root(), {"-c", command}, kFriday3May1996);
}

TEST_F(StartUpTest, AClosedStandardInputIsNoKeyboardAndTakesNoFile) {
  // Given the bulletin on standard output, nothing opened may become the
  // keyboard: the user file read as keys would abort the run. (libfaketime
  // opens a file of its own before the program starts, so this run goes
  // without it, on today's real date.)
  ConfigLines config;
  config.bulletin_path = "";
  WriteConfig(config);
  WriteUsers(LakesideUsers());
  RunResult run = RunShell(board_, "exec env -u LD_PRELOAD " + ProgramInvocation(Program()) + " <&-");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("Program aborted"), std::string::npos) << run.output;
  std::string report = "\r\nCreated bulletin file .\r\n";
  ASSERT_GE(run.output.size(), report.size());
  EXPECT_EQ(run.output.substr(run.output.size() - report.size()), report);
  EXPECT_NE(run.output.find(std::string(76, '\xC4')), std::string::npos) << "no bulletin";
  EXPECT_EQ(run.error_output, "");
}

TEST_F(StartUpTest, AClosedStandardErrorTakesNoFile) {
  WriteConfig();
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.TXT", kLastNight);
  RunResult run = RunShell(board_, "exec " + ProgramInvocation(Program()) + " 2>&-");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
}

// With standard input open, a closed standard error is put on the null
// device before any file is opened: otherwise the new bulletin would take
// its descriptor and the warning about the user file's edition, written
// during the scan, would land in the bulletin. (libfaketime would take the
// descriptor itself, so this run goes without it, on today's real date.)
TEST_F(StartUpTest, AClosedStandardErrorIsNoFileOfTheRun) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("the lowest free descriptor is a POSIX rule");
  WriteConfig();
  const UserRecordLayout* other = &Layout() == &kLayout5xx ? &kLayout10 : &kLayout5xx;
  const int dated = other == &kLayout10 ? 1 : 2;
  std::vector<UserFields> users(dated, UserFields{"MAY BIRD", "", "05/09/70", 10});
  users.insert(users.end(), 3 * dated, UserFields{"NED NODATE", "", "", 10});
  const std::string bytes = UserFileBytes(*other, users);
  WriteUserFileBytes(bytes);
  RunResult run = RunShell(board_, "exec env -u LD_PRELOAD " + ProgramInvocation(Program()) +
                                       " 2>&- </dev/null");
  EXPECT_EQ(run.exit_code, 0);
  const auto records = static_cast<int>(bytes.size() / Layout().record_size_bytes);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", records));
  const std::string bulletin = board_.Read("BDAY.TXT");
  EXPECT_EQ(LineAt(bulletin, 0), LakesideHeading(false)[0]);
  EXPECT_EQ(bulletin.find("warning"), std::string::npos) << bulletin;
}

// On Windows too, where the configuration's spelling finds the file as it
// is: the names follow the one on disk.
TEST_F(StartUpTest, TheBulletinAndItsBackupKeepTheSpellingOnDisk) {
  // Given a configuration that spells the bulletin bday.ans, on disk BDAY.ANS
  ConfigLines config;
  config.bulletin_path = "bday.ans";
  WriteConfig(config);
  WriteUsers(LakesideUsers());
  board_.Write("BDAY.ANS", kLastNight);

  RunResult run = Run();

  // Then the console names them as configured, the disk as they were spelled
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, SuccessConsole(Program(), "bday.BAK", 9, "bday.ans"));
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.ANS", "BDAY.BAK", "bbs", "candles.cfg"}));
  EXPECT_EQ(board_.Read("BDAY.ANS"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);

  // And an abort leaves both as they are
  RunOptions key;
  key.stdin_source = StdinSource::kPipe;
  key.stdin_bytes = "x";
  RunResult aborted = Run({}, kFriday3May1996, key);
  EXPECT_EQ(aborted.exit_code, 1);
  EXPECT_EQ(board_.List(),
            (std::vector<std::string>{"BDAY.ANS", "BDAY.BAK", "bbs", "candles.cfg"}));
  EXPECT_EQ(board_.Read("BDAY.ANS"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("BDAY.BAK"), kLastNight);
}

// The board's own user (not root), as the systemd service runs the program:
// the configuration and the user file belong to root with mode 644, the
// bulletin's directory to the board's user.
class BoardUserTest : public BoardTest {
 protected:
  static constexpr uid_t kBoardUser = 4711;

  void SetUp() override {
    CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("the board's user is a POSIX account; wine's prefix is the tester's");
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    // The way from / to the board and to the program must be open to others.
    // A checkout in a folder closed to them (under /root) has its program
    // copied beside the boards; a board in such a folder (TMPDIR) cannot be
    // helped.
    chmod(board_.Root().c_str(), 0755);
    if (std::string closed = FolderClosedToOthers(board_.Root()); !closed.empty()) {
      GTEST_SKIP() << "the board's folder " << board_.Root() << " lies in " << closed
                   << ", which other users cannot enter (TMPDIR names another place)";
    }
    program_path_ = Program().path;
    if (!FolderClosedToOthers(program_path_).empty()) {
      chmod(programs_.Root().c_str(), 0755);
      std::string name = program_path_.substr(program_path_.rfind('/') + 1);
      programs_.Write(name, ReadWholeFile(program_path_));
      programs_.Chmod(name, 0755);
      program_path_ = programs_.Path(name);
      ASSERT_EQ(FolderClosedToOthers(program_path_), "") << program_path_;
    }
    WriteUsers(LakesideUsers());
    board_.Chmod("bbs", 0755);
    board_.Chmod("bbs/mwork", 0755);
    board_.Chmod(kUserFile, 0644);
    board_.MakeDir("txt");
    EXPECT_EQ(chown(board_.Path("txt").c_str(), kBoardUser, kBoardUser), 0);
    board_.Write("txt/BDAY.TXT", kLastNight);
    EXPECT_EQ(chown(board_.Path("txt/BDAY.TXT").c_str(), kBoardUser, kBoardUser), 0);
  }

  // libfaketime goes into the program only, after the change of user: its
  // shared memory made by root (setpriv preloaded) would be closed to the
  // board's user.
  RunResult RunAsBoardUser(const std::vector<std::string>& args = {}) {
    std::string id = std::to_string(kBoardUser);
    std::vector<std::string> command = {"--reuid=" + id, "--regid=" + id, "--clear-groups",
                                        "/usr/bin/env"};
    for (const std::string& entry : FakeDateEnvironment(kFriday3May1996)) command.push_back(entry);
    command.push_back(program_path_);
    command.insert(command.end(), args.begin(), args.end());
    return RunCandles("/usr/bin/setpriv", board_.Root(), command, /*date=*/"");
  }

  // The first folder on the way to `path` that other users may not enter
  // (no search permission for others), or "" when there is none.
  static std::string FolderClosedToOthers(const std::string& path) {
    std::string closed;
    for (std::string dir = path.substr(0, path.rfind('/')); !dir.empty();
         dir = dir.substr(0, dir.rfind('/'))) {
      struct stat info;
      if (stat(dir.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) closed = dir;
    }
    return closed;
  }

  static std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(in.good() || in.eof()) << path;
    return bytes;
  }

  std::string program_path_;  // the program as the board's user runs it
  TempBoard programs_;        // its copy, when the build lies out of that user's reach

  void WriteRootConfig(mode_t mode) {
    ConfigLines config;
    config.bulletin_path = "txt\\BDAY.TXT";
    WriteConfig(config);
    board_.Chmod("candles.cfg", mode);
  }
};

TEST_F(BoardUserTest, ARootOwnedConfigurationWithMode644IsReadAndTheRunWorks) {
  WriteRootConfig(0644);
  RunResult run = RunAsBoardUser();
  EXPECT_EQ(run.exit_code, 0) << run.output << run.error_output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "txt\\BDAY.BAK", 9, "txt\\BDAY.TXT"));
  EXPECT_EQ(board_.Read("txt/BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(board_.Read("txt/BDAY.BAK"), kLastNight);
}

TEST_F(BoardUserTest, AConfigurationTheUserCannotReadGivesTheReadError) {
  WriteRootConfig(0600);
  RunResult run = RunAsBoardUser();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ExpectedBanner(Program()) +
                            CrLfLines({"", "Config file:  candles.cfg",
                                       "Error:  an error occured reading the configuration file."}));
  EXPECT_EQ(run.error_output, ReasonLine(Program(), board_.Root(), "candles.cfg",
                                         HostWords(Program(), HostSays::kAccessDenied)));
  EXPECT_EQ(board_.Read("txt/BDAY.TXT"), kLastNight);
}

// A folder the board's user may not create files in (the board's root,
// which belongs to root; a folder of the user's own without its write bit):
// the run says so and names the folder that refused the new bulletin, which
// is what to fix, not the bulletin.
TEST_F(BoardUserTest, ABulletinFolderTheUserCannotWriteIsNamedWithTheReason) {
  const struct {
    const char* bulletin_path;  // as configured
    const char* bulletin;       // in the board
    const char* backup;
    const char* folder;  // in the board; "" the root
  } cases[] = {
      {"BDAY.TXT", "BDAY.TXT", "BDAY.BAK", ""},
      {"txt\\BDAY.TXT", "txt/BDAY.TXT", "txt/BDAY.BAK", "txt"},
  };
  const std::string why = HostWords(Program(), HostSays::kAccessDenied);
  for (const auto& c : cases) {
    const std::string folder = c.folder[0] == '\0' ? board_.Root() : board_.Path(c.folder);
    const std::string reason = Program().name + ": " + folder + ": " + why + "\n";
    ConfigLines config;
    config.bulletin_path = c.bulletin_path;
    WriteConfig(config);
    board_.Chmod("candles.cfg", 0644);
    board_.Remove(c.bulletin);
    if (c.folder[0] != '\0') board_.Chmod(c.folder, 0555);
    RunResult run = RunAsBoardUser();
    EXPECT_EQ(run.exit_code, 1) << c.bulletin;
    EXPECT_EQ(SplitCrLf(run.output).back(),
              std::string("Error:  bulletin ") + c.bulletin_path + " could not be created.");
    EXPECT_EQ(run.error_output, reason) << c.bulletin;
    EXPECT_FALSE(board_.Exists(c.bulletin));

    // With last night's bulletin and an older backup there, the first step
    // that fails is still the new bulletin's, made beside the bulletin: its
    // folder's refusal is the one told, and neither file is touched.
    board_.Write(c.bulletin, kLastNight);
    board_.Write(c.backup, kOlderBackup);
    for (const char* name : {c.bulletin, c.backup}) {
      EXPECT_EQ(chown(board_.Path(name).c_str(), kBoardUser, kBoardUser), 0);
    }
    RunResult with_backup = RunAsBoardUser();
    EXPECT_EQ(with_backup.exit_code, 1) << c.bulletin;
    EXPECT_EQ(with_backup.error_output, reason) << c.bulletin;
    EXPECT_EQ(board_.Read(c.bulletin), kLastNight);
    EXPECT_EQ(board_.Read(c.backup), kOlderBackup);
    if (c.folder[0] != '\0') board_.Chmod(c.folder, 0755);
  }
}

TEST_F(BoardUserTest, TheCheckFindsABulletinFolderTheUserCannotWrite) {
  WriteRootConfig(0644);
  RunResult good = RunAsBoardUser({"--check"});
  EXPECT_EQ(good.exit_code, 0) << good.output << good.error_output;
  // The board's root belongs to root: the board's user cannot create there.
  ConfigLines config;
  config.bulletin_path = "BDAY.TXT";
  WriteConfig(config);
  board_.Chmod("candles.cfg", 0644);
  RunResult run = RunAsBoardUser({"--check"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("problem: the bulletin's folder is not writable\n"),
            std::string::npos)
      << run.output;
}

// A run as root left the bulletin in a folder with the sticky bit: the
// board's account may add its new bulletin there but not take root's from
// its name. The check says so beforehand; the run keeps last night's.
TEST_F(BoardUserTest, TheCheckForetellsABulletinTheUserMayNotReplaceInAStickyFolder) {
  WriteRootConfig(0644);
  EXPECT_EQ(chown(board_.Path("txt").c_str(), 0, 0), 0);
  board_.Chmod("txt", 01777);
  EXPECT_EQ(chown(board_.Path("txt/BDAY.TXT").c_str(), 0, 0), 0);

  RunResult check = RunAsBoardUser({"--check"});
  EXPECT_EQ(check.exit_code, 1) << check.output;
  EXPECT_NE(check.output.find("problem: this account may not rename or replace txt/BDAY.TXT "
                              "(another account's, in a folder with the sticky bit): the run "
                              "cannot put the new bulletin in place\n"),
            std::string::npos)
      << check.output;

  RunResult run = RunAsBoardUser();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(SplitCrLf(run.output).back(), "Error:  bulletin txt\\BDAY.TXT could not be written.");
  EXPECT_NE(run.error_output.find("Operation not permitted"), std::string::npos)
      << run.error_output;
  EXPECT_EQ(board_.Read("txt/BDAY.TXT"), kLastNight);

  // The bulletin the account owns may go, as ever.
  EXPECT_EQ(chown(board_.Path("txt/BDAY.TXT").c_str(), kBoardUser, kBoardUser), 0);
  for (const char* name : {"txt/BDAY.TXT.candles-new", "txt/BDAY.TXT.candles-old"}) {
    board_.Remove(name);
  }
  RunResult mine = RunAsBoardUser({"--check"});
  EXPECT_EQ(mine.exit_code, 0) << mine.output;
  EXPECT_EQ(RunAsBoardUser().exit_code, 0);
  EXPECT_EQ(board_.Read("txt/BDAY.TXT"), LakesideBulletin(false));
}

TEST_F(BoardUserTest, TheCheckGivesTheReasonOfAConfigurationTheUserCannotRead) {
  WriteRootConfig(0600);
  RunResult check = RunAsBoardUser({"--check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.output,
            "Configuration: candles.cfg -> candles.cfg (exists)\n"
            "problem: the configuration file cannot be read (" +
                HostWords(Program(), HostSays::kAccessDenied) +
                "): the run stops with: Error:  an error occured reading the configuration "
                "file.\n1 problem\n");
}

}  // namespace
