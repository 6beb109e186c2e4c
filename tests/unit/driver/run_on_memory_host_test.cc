// Whole runs of both programs on the in-memory host, with the host's faults
// put on single calls: standard output that takes a few bytes a write, a
// user file delivered in pieces or cut short during the scan, a failed
// close, a file system without second names for a file, and a failed banner
// write. Each test states the console bytes, the files and the exit code it
// expects.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "dos/record_file.h"
#include "driver/program.h"
#include "host/dos_error_code.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "dos/text_file.h"
#include "mkusers/user_record_writer.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"
#include "unit/driver/program_end.h"
#include "unit/memory_board.h"

namespace {

// --- The board -------------------------------------------------------------

// The board of the unit tests (unit/memory_board.h): the nine lines of the
// configuration as support/board.h writes them (bulletin BDAY.TXT, main
// directory "bbs", colour off, minimum level 10, real names, the month's
// remaining days), the user file in bbs/mwork.
constexpr const char* kUsersPath = kBoardUsersPath;
const std::string kPrevious = "last night's bulletin\r\n";
const std::string kOlder = "the night before\r\n";
const std::string kOtherProgram = "another program's file\r\n";

// The board's users are mostly the Lakeside board's nine
// (support/lakeside_board.h), today being Friday, 3 May 1996: two birthdays
// today at level 10 or more, three later in May, one today below the level.

// `count` users: every sixteenth, from the sixth on, born today ("USER 0005"),
// the others in January.
std::vector<UserFields> NumberedUsers(int count) {
  std::vector<UserFields> users;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, 4 - number.size(), '0');
    users.push_back(i % 16 == 5 ? UserFields{"USER " + number, "", "05/03/60", 10}
                                : UserFields{"QUIET " + number, "", "01/15/60", 10});
  }
  return users;
}

// --- What the console shows ------------------------------------------------

constexpr char kFirstBannerLine[] =
    "CANDLES v" CANDLES_PROJECT_VERSION " birthday bulletin generator";
constexpr char kRightsNotice[] = "  (c) the CANDLES developers, built " CANDLES_BUILD_DATE;

std::string UpToMemoryLine(const Edition& edition) {
  return ConsoleUpToMemoryLine(ProgramOf(edition));
}

const std::string kBackupNotice = BackupNotice("BDAY.BAK");
// The prompt the scan starts with, and the empty line above the progress
// line.
const std::string kScanStart = ScanStart();
const std::string kAbortPrompt = CrLfLines({"", "Press any key to abort."});
const std::string kClosingReport = ClosingReport("BDAY.TXT");
// The new bulletin's name until it is whole.
const std::string kNewBulletin = "BDAY.TXT.candles-new";
const std::string kReadError = "Error:  problem reading users.dat";

std::string Report(int code, const char* place) {
  std::string number = std::to_string(code);
  number.insert(0, 3 - number.size(), '0');
  return "Runtime error " + number + " at " + place + ".\r\n";
}

// The write fault that EAGAIN, or any other failed write, becomes.
constexpr int kWriteFault = 101;
// EIO at close.
constexpr int kCloseFault = 101;

const Edition* const kEditions[] = {&kEdition5xx, &kEdition10};

// --- Host calls named by what they hit -------------------------------------

// The `nth` call of `call` on `path`, counted from the start.
struct FaultPoint {
  HostCall call;
  int nth;
  std::string path;
};

const FaultPoint kUserFileOpen{HostCall::kOpen, 1, kUsersPath};
// The `nth` read of the user file: a block of records each. The first is
// the scan's first block, which the look at the file's edition reads
// before the progress line is shown and takes the file's first bytes from.
FaultPoint ScanRead(int nth) { return {HostCall::kRead, nth, kUsersPath}; }
const FaultPoint kScanClose{HostCall::kClose, 1, kUsersPath};
const FaultPoint kBulletinFirstWrite{HostCall::kWrite, 1, kNewBulletin};

// `action` runs just before the call at `point`.
void BeforePoint(FaultInjectingHost& host, const FaultPoint& point,
                 const std::function<void(FaultInjectingHost&)>& action) {
  host.BeforeCall(point.call, point.nth, action, point.path);
}

// The console write made once standard output holds exactly `shown`, on a
// run of `edition` on `board` with no faults.
FaultPoint ConsoleWriteAfter(const Edition& edition, const MemoryBoard& board,
                             const std::string& shown) {
  int writes = 0;
  int found = 0;
  const MemoryHost* memory = nullptr;
  std::function<void(FaultInjectingHost&)> look = [&](FaultInjectingHost& h) {
    ++writes;
    if (found == 0 && memory->StandardOutputBytes() == shown) found = writes;
    h.BeforeCall(HostCall::kWrite, 1, look, "<stdout>");
  };
  RunBoard(edition, board, [&](MemoryHost& m, FaultInjectingHost& host) {
    memory = &m;
    host.BeforeCall(HostCall::kWrite, 1, look, "<stdout>");
  });
  EXPECT_NE(found, 0) << "no console write after: " << shown;
  return {HostCall::kWrite, found, "<stdout>"};
}

// --- Short writes of standard output ---------------------------------------

TEST(ShortWritesTest, TheConsoleAndTheBulletinAreTheSameAsWithWholeWrites) {
  const struct {
    const char* what;
    std::string bulletin_path;  // "": the bulletin goes to standard output
    bool terminal;
  } cases[] = {
      {"log", "BDAY.TXT", false},
      {"bulletin on standard output", "", false},
      {"terminal", "BDAY.TXT", true},
  };
  for (const Edition* edition : kEditions) {
    for (const auto& c : cases) {
      MemoryBoard board;
      board.config.bulletin_path = c.bulletin_path;
      board.users = EditionUserFile(*edition, LakesideUsers());
      board.files["BDAY.TXT"] = kPrevious;
      board.terminal = c.terminal;
      BoardRun whole = RunBoard(*edition, board);
      ASSERT_EQ(whole.exit_code, 0) << c.what;
      if (c.bulletin_path.empty()) {
        EXPECT_NE(whole.console.find("JANE DOE................................."
                                     "Happy birthday!\r\n"),
                  std::string::npos);
      } else if (!c.terminal) {
        EXPECT_EQ(whole.console, UpToMemoryLine(*edition) + kBackupNotice + kScanStart +
                                     ProgressLine(9, 9) + "\r\n" + kClosingReport);
      }
      for (std::size_t bytes_per_write : {5u, 1u}) {
        BoardRun shortened = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
          host.SetMaxWriteBytes(bytes_per_write);
        });
        EXPECT_EQ(shortened.exit_code, 0) << c.what << ", " << bytes_per_write;
        EXPECT_EQ(shortened.console, whole.console) << c.what << ", " << bytes_per_write;
        EXPECT_EQ(shortened.files, whole.files) << c.what << ", " << bytes_per_write;
      }
    }
  }
}

TEST(ShortWritesTest, TheRuntimeErrorReportAfterAFailedBannerWriteShowsWhole) {
  const struct {
    std::size_t bytes_per_write;
    int failed_write;
    std::string shown_before;  // what went out before the failed write
  } cases[] = {
      {5, 1, ""}, {5, 3, "CANDLES v3"}, {1, 1, ""}, {1, 3, "CA"},
  };
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  for (const auto& c : cases) {
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      host.SetMaxWriteBytes(c.bytes_per_write);
      host.FailCall(HostCall::kWrite, c.failed_write, kWriteFault, "<stdout>");
    });
    EXPECT_EQ(ran.exit_code, 101) << c.bytes_per_write << " " << c.failed_write;
    EXPECT_EQ(ran.console, c.shown_before + "Runtime error 101 at 0000:0041.\r\n")
        << c.bytes_per_write << " " << c.failed_write;
  }
}

// --- The banner's runtime error places --------------------------------------

TEST(BannerWriteFailureTest, EachWriteHasItsPlace) {
  // On a terminal each banner write is drawn at once (the clock moves on by
  // more than the redraw interval at each reading); off a terminal the
  // edition text waits in the console's line for the rights notice.
  const std::string first = kFirstBannerLine;
  const std::string edition = "TriBBS 5.xx compatible version.";
  const struct {
    const char* what;
    bool terminal;
    int failed_write;  // of standard output, once (EAGAIN)
    std::string shown_before;
    const char* place;
  } cases[] = {
      {"log: first line", false, 1, "", "0000:0041"},
      {"log: second line", false, 2, first + "\r\n", "0000:0085"},
      {"terminal: first line's text", true, 1, "", "0000:0041"},
      {"terminal: first line's end", true, 2, first, "0000:0041"},
      {"terminal: edition text", true, 3, first + "\r\n", "0000:0063"},
      {"terminal: rights notice", true, 4, first + "\r\n" + edition, "0000:0085"},
      {"terminal: second line's end", true, 5, first + "\r\n" + edition + kRightsNotice,
       "0000:0085"},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = EditionUserFile(kEdition5xx, LakesideUsers());
    board.files["BDAY.TXT"] = kPrevious;
    board.terminal = c.terminal;
    board.tick_ns = 25'000'000;
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      host.FailCall(HostCall::kWrite, c.failed_write, kWriteFault, "<stdout>");
    });
    EXPECT_EQ(ran.exit_code, 101) << c.what;
    EXPECT_EQ(ran.console, c.shown_before + "Runtime error 101 at " + c.place + ".\r\n") << c.what;
    EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", kPrevious}})) << c.what;
  }
}

// --- The counter on a terminal ----------------------------------------------

// Each redraw on a terminal moves to the counter's column and sends the
// counter alone; a runtime error in the middle of the scan follows the last
// counter drawn. Nine records, three a read: the first block holds less
// than the look at the file's edition wants, which reads the file's 2,304
// bytes again through a handle of its own (reads 2 to 4); the memory runs
// out at the scan's third block (the sixth read), which the end test ahead
// of the seventh record makes, before the look that would draw the sixth
// counter.
TEST(TerminalCounterTest, EachRedrawSendsTheCounterAloneAndTheReportFollowsIt) {
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.terminal = true;
  board.tick_ns = 25'000'000;  // every counter is drawn
  BoardRun ran = RunBoard(kEdition5xx, board, [](MemoryHost&, FaultInjectingHost& host) {
    host.SetMaxReadBytes(3 * kEdition5xx.layout.record_size_bytes);
    BeforePoint(host, ScanRead(6), [](FaultInjectingHost&) { throw std::bad_alloc(); });
  });
  EXPECT_EQ(ran.exit_code, 203);
  EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + kScanStart + ProgressLine(0, 9) +
                             "\x1b[25G1\x1b[25G2\x1b[25G3\x1b[25G4\x1b[25G5" +
                             Report(203, "0001:0034"));
}

// 2,286 birthdays today need more list nodes than the name store holds: the
// name store's report follows the last counter, whether every counter is
// drawn or the clock allows a redraw only every 20 ms.
TEST(TerminalCounterTest, TheLastCounterIsDrawnBeforeTheNameStoresReport) {
  const std::string report = Report(203, "0001:0012");
  const struct {
    const char* what;
    std::int64_t tick_ns;  // each clock reading moves on by this much; 0: 1 ms
    std::string head;
    std::string tail;
  } cases[] = {
      {"every counter drawn", 25'000'000,
       UpToMemoryLine(kEdition5xx) + kScanStart + ProgressLine(0, 2286),
       "\x1b[25G2285\x1b[25G2286" + report},
      {"a redraw every 20 ms", 0, UpToMemoryLine(kEdition5xx) + kScanStart,
       "\x1b[25G2286" + report},
  };
  MemoryBoard board;
  board.users = EditionUserFile(
      kEdition5xx, std::vector<UserFields>(2286, UserFields{"JANE DOE", "", "05/03/70", 10}));
  board.terminal = true;
  for (const auto& c : cases) {
    board.tick_ns = c.tick_ns;
    BoardRun ran = RunBoard(kEdition5xx, board);
    EXPECT_EQ(ran.exit_code, 203) << c.what;
    ASSERT_GE(ran.console.size(), c.head.size() + c.tail.size()) << c.what;
    EXPECT_EQ(ran.console.substr(0, c.head.size()), c.head) << c.what;
    EXPECT_EQ(ran.console.substr(ran.console.size() - c.tail.size()), c.tail) << c.what;
  }
}

// --- A stop signal during a console write ------------------------------------

// A stop signal that finds the program waiting in a console write (standard
// output on a full pipe) interrupts the write: it is made again and goes out
// whole, and the stop is acted on at the next console write. One that comes
// between two writes is acted on at the second, which is then never made.
// Either way the bulletin and its backup stay as they were.
TEST(StopDuringAWriteTest, AnInterruptedWriteGoesOutWholeBeforeTheRunStops) {
  const std::string up_to_scan = "\r\nPress any key to abort.\r\n";
  const StopRequest term{StopKind::kStop, 15};
  for (const Edition* edition : kEditions) {
    MemoryBoard board;
    board.users = EditionUserFile(*edition, LakesideUsers());
    board.files["BDAY.TXT"] = kPrevious;
    board.files["BDAY.BAK"] = kOlder;
    const std::string before = UpToMemoryLine(*edition) + kBackupNotice + up_to_scan;
    // The write of the prompt, and the next one: the empty line above the
    // progress line.
    const FaultPoint prompt =
        ConsoleWriteAfter(*edition, board, UpToMemoryLine(*edition) + kBackupNotice + "\r\n");
    const FaultPoint empty_line = ConsoleWriteAfter(*edition, board, before);
    const struct {
      const char* what;
      FaultPoint stopped_write;  // the signal comes during this write of standard output
      bool interrupted;          // the write was waiting: the host reports it interrupted
      std::string console;
    } cases[] = {
        {"during the write of the empty line", empty_line, true, before + "\r\n"},
        {"after the write of the line before", prompt, false, before},
    };
    for (const auto& c : cases) {
      BoardRun ran = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
        BeforePoint(host, c.stopped_write, [&](FaultInjectingHost& h) { h.RequestStopNext(term); });
        if (c.interrupted) {
          host.FailCall(HostCall::kWrite, c.stopped_write.nth, kHostInterrupted, "<stdout>");
        }
      });
      EXPECT_EQ(ran.exit_code, 128 + 15) << c.what;
      EXPECT_EQ(ran.console, c.console) << c.what;
      EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}}))
          << c.what;
    }
  }
}

// On a terminal the progress line stays unfinished while the scan runs. A
// stop during its first drawing sends the rest of that write before the
// run stops, and the line end after it; a rest that fails to go out is the
// end of what the console sends.
TEST(StopDuringAWriteTest, ARestThatFailsToGoOutIsTheLastConsoleWrite) {
  const StopRequest term{StopKind::kStop, 15};
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.files["BDAY.TXT"] = kPrevious;
  board.terminal = true;
  board.tick_ns = 25'000'000;
  const std::string before = UpToMemoryLine(kEdition5xx) + kBackupNotice + kScanStart;
  const FaultPoint progress = ConsoleWriteAfter(kEdition5xx, board, before);
  const std::string progress_text = "Processing user record:       of 9";
  for (bool rest_fails : {false, true}) {
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      BeforePoint(host, progress, [&](FaultInjectingHost& h) { h.RequestStopNext(term); });
      host.FailCall(HostCall::kWrite, progress.nth, kHostInterrupted, "<stdout>");
      if (rest_fails) host.FailCall(HostCall::kWrite, progress.nth + 1, kWriteFault, "<stdout>");
    });
    EXPECT_EQ(ran.exit_code, 128 + 15) << rest_fails;
    EXPECT_EQ(ran.console, before + (rest_fails ? "" : progress_text + "\r\n")) << rest_fails;
    EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", kPrevious}})) << rest_fails;
  }
}

// A write that a signal interrupts with no request behind it (one whose
// handler asks for nothing) is made again: the run is the one without it.
TEST(InterruptedWriteTest, AWriteInterruptedWithoutARequestIsMadeAgain) {
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.files["BDAY.TXT"] = kPrevious;
  const BoardRun sound = RunBoard(kEdition5xx, board);
  ASSERT_EQ(sound.exit_code, 0);
  const struct {
    const char* what;
    int nth;
    std::string path;
  } cases[] = {
      {"the banner's first write", 1, "<stdout>"},
      {"a later console write", 4, "<stdout>"},
      {"the new bulletin's first write", 1, kNewBulletin},
  };
  for (const auto& c : cases) {
    int interrupted_writes = 0;
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      host.FailCall(HostCall::kWrite, c.nth, kHostInterrupted, c.path);
      host.BeforeCall(HostCall::kWrite, c.nth, [&](FaultInjectingHost&) { ++interrupted_writes; },
                      c.path);
    });
    EXPECT_EQ(interrupted_writes, 1) << c.what;
    EXPECT_EQ(ran.exit_code, sound.exit_code) << c.what;
    EXPECT_EQ(ran.console, sound.console) << c.what;
    EXPECT_EQ(ran.files, sound.files) << c.what;
  }
}

// --- A failed close ----------------------------------------------------------

TEST(CloseFailureTest, TheNewBulletinNotClosedWholeIsAFailedWrite) {
  const struct {
    const char* what;
    std::map<std::string, std::string> before;
    bool backup_made;
  } cases[] = {
      {"previous bulletin", {{"BDAY.TXT", kPrevious}}, true},
      {"previous bulletin and an older backup",
       {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}},
       true},
      {"no previous bulletin", {}, false},
  };
  MemoryBoard good;
  good.users = EditionUserFile(kEdition5xx, LakesideUsers());
  for (const auto& c : cases) {
    MemoryBoard board = good;
    board.files = c.before;
    // The new bulletin's close, once it was written and flushed.
    BoardRun ran = RunBoard(kEdition5xx, board, [](MemoryHost&, FaultInjectingHost& host) {
      host.FailCall(HostCall::kClose, 1, kCloseFault, kNewBulletin);
    });
    EXPECT_EQ(ran.exit_code, 1) << c.what;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + (c.backup_made ? kBackupNotice : "") +
                               kScanStart + ProgressLine(9, 9) + "\r\n" +
                               "Error:  bulletin BDAY.TXT could not be written.\r\n")
        << c.what;
    // Nothing has changed: no new bulletin, the previous one and the older
    // backup as they were.
    EXPECT_EQ(ran.files, BoardFilesWith(board, c.before)) << c.what;
  }
}

TEST(CloseFailureTest, AFailedCloseBeforeTheBackupNeverHidesAnExistingFile) {
  // Whatever the run opens and closes on the bulletin's or the backup's
  // name before it moves the bulletin aside (to see whether the file is
  // there) fails to close; from the backup's rename on the host is sound.
  // The bulletin still counts as there, and so does the older backup.
  MemoryBoard good;
  good.users = EditionUserFile(kEdition5xx, LakesideUsers());
  const std::string bulletin = LakesideBulletin(false);
  for (const char* closing : {"BDAY.TXT", "BDAY.BAK"}) {
    MemoryBoard board = good;
    board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      for (int nth = 1; nth <= 4; ++nth) host.FailCall(HostCall::kClose, nth, kCloseFault, closing);
      host.BeforeCall(HostCall::kLink, 1, [](FaultInjectingHost& h) { h.DisarmCalls(); });
    });
    EXPECT_EQ(ran.exit_code, 0) << closing;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + kBackupNotice + kScanStart +
                               ProgressLine(9, 9) + "\r\n" + kClosingReport)
        << closing;
    EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", bulletin}, {"BDAY.BAK", kPrevious}}))
        << closing;
  }
}

// The user file is only read: a close of it that fails is let go, however
// the scan ended, and the run shows and does what it would have without
// the failure.
TEST(CloseFailureTest, AUserFileThatFailsToCloseChangesNothingTheRunShows) {
  const std::vector<UserFields> every_one_dated(40, UserFields{"JOHN DOE", "", "01/15/60", 10});
  const struct {
    const char* what;
    std::string users;
    std::string stdin_bytes;  // keys waiting at the start
    bool read_fails;          // the scan's first read fails
    int exit_code;            // of the run with or without the failed close
  } cases[] = {
      {"the scan's end", EditionUserFile(kEdition5xx, LakesideUsers()), "", false, 0},
      {"the other edition's user file", EditionUserFile(kEdition10, every_one_dated), "", false,
       1},
      {"a failed read", EditionUserFile(kEdition5xx, LakesideUsers()), "", true, 1},
      {"a full name store",
       EditionUserFile(kEdition5xx,
                       std::vector<UserFields>(2286, UserFields{"JANE DOE", "", "05/03/70", 10})),
       "", false, 203},
      {"a key pressed", EditionUserFile(kEdition5xx, LakesideUsers()), "q", false, 1},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = c.users;
    board.files = {{"BDAY.TXT", kPrevious}};
    // The scan's close is made, with the failure put on it or without.
    int scan_closes = 0;
    auto arrange = [&c, &scan_closes](bool close_fails) {
      return [&c, &scan_closes, close_fails](MemoryHost& memory, FaultInjectingHost& host) {
        if (!c.stdin_bytes.empty()) memory.SetStandardInput(c.stdin_bytes);
        // The user file's first read is the scan's first block, its first
        // close the scan's.
        if (c.read_fails) host.FailCall(HostCall::kRead, 1, io_code::kDiskReadError, kUsersPath);
        if (close_fails) host.FailCall(HostCall::kClose, 1, kCloseFault, kUsersPath);
        host.BeforeCall(HostCall::kClose, 1, [&](FaultInjectingHost&) { ++scan_closes; },
                        kUsersPath);
      };
    };
    BoardRun sound = RunBoard(kEdition5xx, board, arrange(false));
    BoardRun failed_close = RunBoard(kEdition5xx, board, arrange(true));
    EXPECT_EQ(sound.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(failed_close.exit_code, sound.exit_code) << c.what;
    EXPECT_EQ(failed_close.console, sound.console) << c.what;
    EXPECT_EQ(failed_close.error_output, sound.error_output) << c.what;
    EXPECT_EQ(failed_close.files, sound.files) << c.what;
    EXPECT_EQ(scan_closes, 2) << c.what;
  }
}

TEST(LookupFailureTest, ABulletinThatCannotBeLookedAtIsNeitherMovedNorEmptied) {
  // One of the bulletin's two looks fails (no permission to look, a disk
  // fault): the first while its name is resolved, which also tells what
  // stands there, or the second as the new bulletin is put in place.
  const struct {
    int nth;
    std::string console_after_memory_line;
  } cases[] = {
      {1, "Error:  bulletin BDAY.TXT could not be created.\r\n"},
      {2, kBackupNotice + kScanStart + ProgressLine(9, 9) + "\r\n" +
              "Error:  bulletin BDAY.TXT could not be written.\r\n"},
  };
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
  for (const auto& c : cases) {
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      host.FailCall(HostCall::kInspect, c.nth, 5, "BDAY.TXT");
    });
    EXPECT_EQ(ran.exit_code, 1) << c.nth;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + c.console_after_memory_line) << c.nth;
    EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}}))
        << c.nth;
  }
}

TEST(CreationFailureTest, ANewBulletinThatCannotBeMadeChangesNothing) {
  // The new bulletin's file cannot be made (a full directory, say): the
  // creation error stands after the backup notice, and the bulletin and the
  // older backup stay as they were.
  MemoryBoard board;
  board.users = EditionUserFile(kEdition10, LakesideUsers());
  board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
  BoardRun ran = RunBoard(kEdition10, board, [](MemoryHost&, FaultInjectingHost& host) {
    host.FailCall(HostCall::kOpen, 1, 101, kNewBulletin);
  });
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_EQ(ran.console, UpToMemoryLine(kEdition10) + kBackupNotice +
                             "Error:  bulletin BDAY.TXT could not be created.\r\n");
  EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}}));
}

// --- Short reads of the user file --------------------------------------------

TEST(ShortReadsTest, AUserFileInPiecesGivesWhatWholeReadsGive) {
  // Forty records: the nine of the board, then users born in January.
  std::vector<UserFields> users = LakesideUsers();
  users.resize(40, UserFields{"QUIET", "", "01/15/60", 10});
  for (const Edition* edition : kEditions) {
    MemoryBoard board;
    board.users = EditionUserFile(*edition, users);
    board.files["BDAY.TXT"] = kPrevious;
    BoardRun whole = RunBoard(*edition, board);
    ASSERT_EQ(whole.exit_code, 0) << edition->program_name;
    ASSERT_EQ(whole.console, UpToMemoryLine(*edition) + kBackupNotice + kScanStart +
                                 ProgressLine(40, 40) + "\r\n" + kClosingReport);
    ASSERT_NE(whole.files["BDAY.TXT"].find("2 birthdays today!"), std::string::npos);
    for (std::size_t bytes_per_read : {300u, 1u}) {
      BoardRun pieces = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
        host.SetMaxReadBytes(bytes_per_read);
      });
      EXPECT_EQ(pieces.exit_code, 0) << edition->program_name << ", " << bytes_per_read;
      EXPECT_EQ(pieces.console, whole.console) << edition->program_name << ", " << bytes_per_read;
      EXPECT_EQ(pieces.files, whole.files) << edition->program_name << ", " << bytes_per_read;
    }
  }
}

// --- A user file cut short or grown during the scan --------------------------

// The bulletin of NumberedUsers(count) on Friday, 3 May 1996: today's list
// of every USER, and no birthday left in May.
std::string NumberedUsersBulletin(int count) {
  std::vector<std::string> lines = LakesideHeading(false);
  int today = 0;
  for (const UserFields& user : NumberedUsers(count)) {
    if (user.real_name.rfind("USER ", 0) != 0) continue;
    lines.push_back(Indented(12, user.real_name + std::string(32, '.') + "Happy birthday!"));
    ++today;
  }
  const std::string total = std::to_string(today) + " birthdays today!";
  // Centred: 40 blanks less half the text.
  const std::vector<std::string> rest = {"", Indented(40 - total.size() / 2, total), ""};
  lines.insert(lines.end(), rest.begin(), rest.end());
  for (const std::string& line : LakesideMonthHeading(false, false)) lines.push_back(line);
  lines.push_back(Indented(24, "- no parties left this month :( -"));
  lines.push_back("");
  for (const std::string& line : FooterLines(false)) lines.push_back(line);
  return CrLfLines(lines);
}

// The records come from the host in blocks of kRecordBlockBytes. The length
// is asked for the total and then only when a read gives less than a
// record, or when the position reaches the length last seen: so a change
// made before the scan's second block shows once the first block's records
// are scanned. A file that ends with fewer whole records than the total
// counted at the start has lost records: the read error. One that grew is
// read to its new end.
TEST(UserFileCutShortTest, FewerRecordsThanCountedAreAReadErrorMoreAreRead) {
  const struct {
    const char* what;
    int records_after;       // whole records once changed, in blocks / 4
    std::size_t tail_bytes;  // and the bytes of a part record after them
    int counter;             // the counter's last value, in blocks / 4
    const char* reason_5xx;  // on standard error: the file of 2,560 records
    const char* reason_10;   // and of 640
  } cases[] = {
      // A file of ten quarter blocks, changed once the first block is read.
      {"cut inside the records already read", 2, 0, 4,
       "the file shrank while it was read, from 2560 records to 512",
       "the file shrank while it was read, from 640 records to 128"},
      {"cut after the first read", 6, 0, 6,
       "the file shrank while it was read, from 2560 records to 1536",
       "the file shrank while it was read, from 640 records to 384"},
      {"cut inside a record", 6, 100, 6, "the file ends inside a record of 256 bytes",
       "the file ends inside a record of 1024 bytes"},
      {"cut to nothing", 0, 0, 4, "the file shrank while it was read, from 2560 records to 0",
       "the file shrank while it was read, from 640 records to 0"},
      {"grown after the first read", 13, 0, 13, "", ""},
  };
  for (const Edition* edition : kEditions) {
    const std::size_t record_size = edition->layout.record_size_bytes;
    const int quarter = static_cast<int>(kRecordBlockBytes / record_size / 4);
    const int records = 10 * quarter;
    for (const auto& c : cases) {
      const std::string what = std::string(edition->program_name) + ", " + c.what;
      const int records_after = c.records_after * quarter;
      MemoryBoard board;
      board.users = EditionUserFile(*edition, NumberedUsers(records));
      board.files["BDAY.TXT"] = kPrevious;
      board.files["BDAY.BAK"] = kOlder;
      std::string changed = EditionUserFile(*edition, NumberedUsers(records_after));
      changed += std::string(c.tail_bytes, 'x');
      BoardRun ran = RunBoard(*edition, board, [&](MemoryHost& memory, FaultInjectingHost& host) {
        BeforePoint(host, ScanRead(2), [&changed, &memory](FaultInjectingHost&) {
          memory.WriteFile(kUsersPath, changed);
        });
      });

      std::string progress = ProgressLine(c.counter * quarter, records);
      std::string head = UpToMemoryLine(*edition) + kBackupNotice + kScanStart;
      std::map<std::string, std::string> after = BoardFilesWith(board, board.files);
      after[kUsersPath] = changed;
      std::string reason;
      if (records_after > records) {
        const std::string expected_bulletin = NumberedUsersBulletin(records_after);
        EXPECT_EQ(ran.exit_code, 0) << what;
        EXPECT_EQ(ran.console, head + progress + "\r\n" + kClosingReport) << what;
        after["BDAY.TXT"] = expected_bulletin;
        after["BDAY.BAK"] = kPrevious;
      } else {
        EXPECT_EQ(ran.exit_code, 1) << what;
        EXPECT_EQ(ran.console, head + Overwritten(progress, 25, kReadError) + "\r\n") << what;
        reason = std::string(edition->program_name) + ": /" + kUsersPath + ": " +
                 (edition == &kEdition10 ? c.reason_10 : c.reason_5xx) + "\n";
      }
      EXPECT_EQ(ran.error_output, reason) << what;
      EXPECT_TRUE(ran.files == after) << what;
    }
  }
}

// --- What a record costs the host ----------------------------------------------

// A long scan asks the host for nothing record by record: the keyboard (a
// pipe that stays open) is asked at the console's looks, about once a
// millisecond of the host's clock; no stop request is asked for while none
// has come; off a terminal nothing is written until the line ends; the
// length is taken for the total and at the end.
TEST(RecordCostTest, ALongScanAsksTheHostOnlyAtLooksAndBlocks) {
  constexpr int kRecords = 40'000;
  const struct {
    const char* what;
    std::int64_t tick_ns;  // each reading of the clock moves it on by this much
    bool terminal;
    int most_polls;
  } cases[] = {
      // Readings a microsecond apart: the looks go up to their bound.
      {"fast records, log", 1'000, false, kRecords / 1'000},
      {"fast records, terminal", 1'000, true, kRecords / 1'000},
      // Readings a millisecond apart: every record is a millisecond, and
      // looked at.
      {"slow records, log", 1'000'000, false, kRecords},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = EditionUserFile(
        kEdition5xx, std::vector<UserFields>(kRecords, UserFields{"QUIET", "", "01/15/60", 10}));
    board.terminal = c.terminal;
    board.tick_ns = c.tick_ns;
    int polls = 0;
    int stop_calls = 0;
    int reads = 0;
    int lengths = 0;
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost& memory, FaultInjectingHost& host) {
      memory.SetStandardInput("q", INT_MAX);
      // Counted from the scan's first block to its close.
      BeforePoint(host, ScanRead(1), [&](FaultInjectingHost& h) {
        polls = -h.CallCount(HostCall::kKeyPoll);
        stop_calls = -memory.StopRequestChecks();
        reads = -h.CallCount(HostCall::kRead);
        lengths = -h.CallCount(HostCall::kLength);
      });
      BeforePoint(host, kScanClose, [&](FaultInjectingHost& h) {
        polls += h.CallCount(HostCall::kKeyPoll);
        stop_calls += memory.StopRequestChecks();
        reads += h.CallCount(HostCall::kRead);
        lengths += h.CallCount(HostCall::kLength);
      });
    });
    EXPECT_EQ(ran.exit_code, 0) << c.what;
    if (!c.terminal) {
      EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + kScanStart +
                                 ProgressLine(kRecords, kRecords) + "\r\n" + kClosingReport)
          << c.what;
    }
    EXPECT_GE(polls, 1) << c.what;
    EXPECT_LE(polls, c.most_polls) << c.what;
    EXPECT_EQ(stop_calls, 0) << c.what;
    const int blocks = static_cast<int>(kRecords * 256 / kRecordBlockBytes) + 1;
    EXPECT_LE(reads, blocks + 1) << c.what;  // and the one that finds the end
    EXPECT_LE(lengths, 1) << c.what;         // at the end
  }
}

// --- How the bulletin goes out ---------------------------------------------

// The new bulletin is seen by nobody until it takes its name, so it goes
// out in writes of the aside buffer's size; a bulletin on standard output
// mixes with the console's bytes and keeps the 128-byte buffer, whose
// flush points are what a log shows.
TEST(BulletinWritesTest, TheNewBulletinGoesOutInBigWritesStandardOutputInSmallOnes) {
  // 2,000 names this month: a bulletin larger than one aside buffer.
  std::vector<UserFields> users;
  for (int i = 0; i < 2000; ++i) {
    users.push_back({"MEMBER " + std::to_string(i), "", "05/" + std::to_string(4 + i % 27) + "/70", 10});
  }
  const struct {
    const char* what;
    std::string bulletin_path;  // "": standard output
    std::string written_path;   // where the writes are counted
  } cases[] = {
      {"bulletin on disk", "BDAY.TXT", kNewBulletin},
      {"bulletin on standard output", "", "<stdout>"},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.config.bulletin_path = c.bulletin_path;
    board.users = EditionUserFile(kEdition5xx, users);
    // Where each write starts: the bytes the file or standard output holds
    // just before it.
    std::vector<std::size_t> starts;
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost& memory, FaultInjectingHost& host) {
      for (int nth = 1; nth <= 5000; ++nth) {
        host.BeforeCall(
            HostCall::kWrite, nth,
            [&](FaultInjectingHost&) {
              starts.push_back(c.bulletin_path.empty()
                                   ? memory.StandardOutputBytes().size()
                                   : memory.ReadFile(kNewBulletin).value_or("").size());
            },
            c.written_path);
      }
    });
    ASSERT_EQ(ran.exit_code, 0) << c.what;
    if (!c.bulletin_path.empty()) {
      const std::size_t size = ran.files.at("BDAY.TXT").size();
      ASSERT_GT(size, kAsideTextBufferBytes) << c.what;
      std::vector<std::size_t> expected;
      for (std::size_t at = 0; at < size; at += kAsideTextBufferBytes) expected.push_back(at);
      EXPECT_EQ(starts, expected) << c.what;
    } else {
      // The bulletin's lines are in the console between the counter and
      // the closing report; every write of it but the last is a full buffer.
      const std::size_t begin =
          ran.console.find(ProgressLine(2000, 2000)) + ProgressLine(2000, 2000).size() + 2;
      const std::size_t end = ran.console.rfind("\r\nCreated bulletin file .");
      ASSERT_NE(ran.console.find("MEMBER 1005", begin), std::string::npos) << c.what;
      ASSERT_NE(end, std::string::npos) << c.what;
      std::size_t bulletin_writes = 0;
      for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] < begin || starts[i] >= end) continue;
        ++bulletin_writes;
        if (i + 1 < starts.size() && starts[i + 1] < end) {
          EXPECT_EQ(starts[i + 1] - starts[i], kTextBufferBytes) << c.what << ", write " << i;
        }
      }
      EXPECT_GE(bulletin_writes, (end - begin) / kTextBufferBytes) << c.what;
    }
  }
}

// --- A file system without second names for a file ---------------------------

// Link answers kHostUnsupported (a FAT partition): the previous bulletin is
// moved to the backup's name, then the new one takes its name.
TEST(NoSecondNamesTest, ThePreviousBulletinIsMovedToTheBackup) {
  const struct {
    const char* what;
    std::string users_tail;  // bytes after the nine records
    std::map<std::string, std::string> before;
    int exit_code;
    std::map<std::string, std::string> bulletins_after;
  } cases[] = {
      {"backup made", "", {{"BDAY.TXT", kPrevious}}, 0, {{"BDAY.BAK", kPrevious}}},
      {"older backup replaced",
       "",
       {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}},
       0,
       {{"BDAY.BAK", kPrevious}}},
      // A tenth record one byte short: the read error changes nothing.
      {"previous bulletin kept", std::string(255, 'x'),
       {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}}, 1,
       {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}}},
  };
  MemoryBoard good;
  good.users = EditionUserFile(kEdition5xx, LakesideUsers());
  const std::string bulletin = LakesideBulletin(false);
  for (const auto& c : cases) {
    MemoryBoard board = good;
    board.users += c.users_tail;
    board.files = c.before;
    BoardRun ran = RunBoard(kEdition5xx, board, [](MemoryHost&, FaultInjectingHost& host) {
      for (int nth = 1; nth <= 3; ++nth) host.FailCall(HostCall::kLink, nth, kHostUnsupported);
    });
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.what;
    std::map<std::string, std::string> bulletins = c.bulletins_after;
    std::string end;
    if (c.exit_code == 0) {
      bulletins["BDAY.TXT"] = bulletin;
      end = ProgressLine(9, 9) + "\r\n" + kClosingReport;
    } else {
      end = Overwritten(ProgressLine(9, 9), 25, kReadError) + "\r\n";
    }
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + kBackupNotice + kScanStart + end)
        << c.what;
    EXPECT_EQ(ran.files, BoardFilesWith(board, bulletins)) << c.what;
  }
}

// --- The backup's name taken during the run -----------------------------------

TEST(BackupNameTakenTest, AFileIsReplacedLikeAnOlderBackupAReadOnlyOneFailsTheWrite) {
  // Another program makes BDAY.BAK while the run scans: a file there is the
  // backup's to replace, as an older backup is; a directory or a read-only
  // file cannot be replaced, and the run changes nothing.
  enum class Made { kFile, kReadOnlyFile, kDirectory };
  const struct {
    const char* what;
    Made made;
    bool second_names;
  } cases[] = {
      {"a file", Made::kFile, true},
      {"a file, no second names", Made::kFile, false},
      {"a read-only file", Made::kReadOnlyFile, true},
      {"a read-only file, no second names", Made::kReadOnlyFile, false},
      {"a directory", Made::kDirectory, true},
      {"a directory, no second names", Made::kDirectory, false},
  };
  MemoryBoard good;
  good.users = EditionUserFile(kEdition5xx, LakesideUsers());
  const std::string bulletin = LakesideBulletin(false);
  for (const auto& c : cases) {
    MemoryBoard board = good;
    board.files = {{"BDAY.TXT", kPrevious}};
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost& memory, FaultInjectingHost& host) {
      host.BeforeCall(
          HostCall::kOpen, 1,
          [&](FaultInjectingHost&) {
            if (c.made == Made::kDirectory) {
              memory.MakeDirectory("BDAY.BAK");
            } else {
              memory.WriteFile("BDAY.BAK", kOtherProgram);
              memory.SetReadOnly("BDAY.BAK", c.made == Made::kReadOnlyFile);
            }
          },
          kUsersPath);
      if (!c.second_names) host.FailCall(HostCall::kLink, 1, kHostUnsupported);
    });
    std::string head =
        UpToMemoryLine(kEdition5xx) + kBackupNotice + kScanStart + ProgressLine(9, 9) + "\r\n";
    if (c.made != Made::kFile) {
      EXPECT_EQ(ran.exit_code, 1) << c.what;
      EXPECT_EQ(ran.console, head + "Error:  bulletin BDAY.TXT could not be written.\r\n")
          << c.what;
      std::map<std::string, std::string> kept = {{"BDAY.TXT", kPrevious}};
      if (c.made == Made::kReadOnlyFile) kept["BDAY.BAK"] = kOtherProgram;
      EXPECT_EQ(ran.files, BoardFilesWith(board, kept)) << c.what;
    } else {
      EXPECT_EQ(ran.exit_code, 0) << c.what;
      EXPECT_EQ(ran.console, head + kClosingReport) << c.what;
      EXPECT_EQ(ran.files, BoardFilesWith(board, {{"BDAY.TXT", bulletin}, {"BDAY.BAK", kPrevious}}))
          << c.what;
    }
  }
}

// --- A stop while a host call waits -------------------------------------------

// An open, read or write that waits (a pipe with no writer, a hung mount, a
// full pipe as standard output) returns interrupted when a stop signal
// comes: the stop is acted on there, before the call is tried again, and the
// run changes nothing.
TEST(StopDuringAWaitTest, TheStopIsActedOnAtTheInterruptedCall) {
  const StopRequest kSigterm{StopKind::kStop, 15};
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
  const struct {
    const char* what;
    FaultPoint point;                  // the call that waits and is interrupted
    std::string console_after_backup;  // the stop's line end included
    int user_file_opens;  // before the stop is acted on
  } cases[] = {
      {"opening the user file", kUserFileOpen, kAbortPrompt, 1},
      {"reading the user file", ScanRead(1), kAbortPrompt, 1},
      {"writing the console",
       ConsoleWriteAfter(kEdition5xx, board, UpToMemoryLine(kEdition5xx) + kBackupNotice + "\r\n"),
       kAbortPrompt, 0},
      {"writing the new bulletin", kBulletinFirstWrite, kScanStart + ProgressLine(9, 9) + "\r\n",
       1},
  };
  for (const auto& c : cases) {
    const FaultPoint& p = c.point;
    int users_opened = 0;
    int calls_from_the_wait = 0;
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      // Interrupted again when tried again, but for the console, whose
      // stop sends it once more.
      for (int retry = 0; retry < (p.path == "<stdout>" ? 1 : 3); ++retry) {
        host.FailCall(p.call, p.nth + retry, kHostInterrupted, p.path);
      }
      for (int call = p.nth; call < p.nth + 5; ++call) {
        host.BeforeCall(p.call, call, [&](FaultInjectingHost&) { ++calls_from_the_wait; }, p.path);
      }
      host.BeforeCall(p.call, p.nth, [&](FaultInjectingHost& s) { s.RequestStopNext(kSigterm); },
                      p.path);
      for (int open = 1; open <= 5; ++open) {
        host.BeforeCall(
            HostCall::kOpen, open, [&](FaultInjectingHost&) { ++users_opened; }, kUsersPath);
      }
    });
    EXPECT_EQ(ran.exit_code, 128 + 15) << c.what;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + kBackupNotice + c.console_after_backup)
        << c.what;
    EXPECT_EQ(ran.files, BoardFilesWith(board, board.files)) << c.what;
    // Acted on before the call was tried again (standard output gets the
    // cut-off bytes once more as the stop ends the line), and before
    // anything after it.
    EXPECT_EQ(calls_from_the_wait, p.path == "<stdout>" ? 2 : 1) << c.what;
    EXPECT_EQ(users_opened, c.user_file_opens) << c.what;
  }
}


// --- Stops around the swap ----------------------------------------------------

// A stop request arriving before each host call of a night, from the first
// to the last: the swap of the new bulletin into place is the night's
// commit point. One that arrives before the last look ahead of the swap's
// first rename cancels the night (nothing changed); one that arrives later
// leaves the new bulletin in place and its backup made, and the run ends by
// the signal at its next checkpoint, or as written when it has none left.
TEST(StopAroundTheSwapTest, AStopBeforeTheSwapChangesNothingAndOneAfterItKeepsTheNight) {
  const StopRequest kSigterm{StopKind::kStop, 15};
  // The call that begins each board's swap: the previous bulletin's second
  // name (an older backup spelled otherwise goes only after it), or with no
  // previous bulletin the new bulletin's rename.
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    HostCall swap_begins;
  } boards[] = {
      {"previous bulletin and older backup",
       {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}},
       HostCall::kLink},
      {"previous bulletin and older backup in lower case",
       {{"BDAY.TXT", kPrevious}, {"bday.bak", kOlder}},
       HostCall::kLink},
      {"previous bulletin", {{"BDAY.TXT", kPrevious}}, HostCall::kLink},
      {"no bulletin yet", {}, HostCall::kReplace},
  };
  for (const Edition* edition : kEditions) {
    for (const auto& b : boards) {
      MemoryBoard board;
      board.users = EditionUserFile(*edition, LakesideUsers());
      board.files = b.files;
      const bool previous = b.files.count("BDAY.TXT") != 0;
      // The good night, and the call that begins its swap.
      int swap_call = 0;
      int calls = 0;
      BoardRun good = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
        host.BeforeCall(b.swap_begins, 1,
                        [&](FaultInjectingHost& h) { swap_call = h.TotalCalls(); });
        host.BeforeCall(HostCall::kSyncDirectory, 1,
                        [&](FaultInjectingHost& h) { calls = h.TotalCalls(); });
      });
      ASSERT_EQ(good.exit_code, 0) << b.what;
      ASSERT_GT(swap_call, 10) << b.what;
      ASSERT_GT(calls, swap_call) << b.what;
      const std::map<std::string, std::string> night = good.files;
      ASSERT_NE(night.at("BDAY.TXT"), previous ? kPrevious : "") << b.what;

      int cancelled = 0;
      int kept = 0;
      // Up to a few calls past the folder's flush: the closing report's.
      for (int call = 1; call <= calls + 4; ++call) {
        const std::string what = std::string(edition->program_name) + ", " + b.what +
                                 ", a stop before call " + std::to_string(call);
        BoardRun ran = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
          host.RequestStopAt(call, kSigterm);
        });
        EXPECT_EQ(ran.error_output, "") << what;
        if (call < swap_call) {
          ++cancelled;
          EXPECT_EQ(ran.exit_code, 128 + 15) << what;
          EXPECT_EQ(ran.files, BoardFilesWith(board, b.files)) << what;
        } else {
          ++kept;
          EXPECT_EQ(ran.files, night) << what;
          if (ran.exit_code == 0) {
            EXPECT_EQ(ran.console, good.console) << what;
          } else {
            EXPECT_EQ(ran.exit_code, 128 + 15) << what;
            EXPECT_EQ(ran.console.find("Created bulletin file"), std::string::npos) << what;
          }
        }
      }
      EXPECT_GT(cancelled, 10) << b.what;
      EXPECT_GT(kept, 1) << b.what;
    }
  }
}

// The folder's flush after the swap fails: the bulletin is in place, so the
// console and the exit code are a good night's, and standard error names
// the folder with the reason, for the log of a disk that may lose writes.
TEST(FolderFlushFailureTest, TheNightStandsAndStandardErrorNamesTheFolder) {
  const struct {
    std::string bulletin;  // as configured and on the host
    std::string folder;    // the folder's host path; "" the working directory
    std::string named;     // as the reason line names it
  } cases[] = {
      {"BDAY.TXT", "", "/"},
      {"TXT/BDAY.TXT", "TXT", "/TXT"},
  };
  for (const Edition* edition : kEditions) {
    for (const auto& c : cases) {
      MemoryBoard board;
      board.config.bulletin_path = c.bulletin;
      board.users = EditionUserFile(*edition, LakesideUsers());
      board.files = {{c.bulletin, kPrevious}};
      const std::string what = std::string(edition->program_name) + ", " + c.bulletin;
      BoardRun good = RunBoard(*edition, board);
      ASSERT_EQ(good.exit_code, 0) << what;
      BoardRun ran = RunBoard(*edition, board, [&](MemoryHost&, FaultInjectingHost& host) {
        host.FailCall(HostCall::kSyncDirectory, 1, kWriteFault, c.folder);
      });
      EXPECT_EQ(ran.exit_code, 0) << what;
      EXPECT_EQ(ran.console, good.console) << what;
      EXPECT_EQ(ran.files, good.files) << what;
      EXPECT_EQ(ran.error_output, std::string(edition->program_name) + ": " + c.named +
                                      ": could not flush the folder: " +
                                      MemoryHost::DosCodeText(kWriteFault) +
                                      "; the new bulletin may not survive a power cut\n")
          << what;
      EXPECT_EQ(good.error_output, "") << what;
    }
  }
}

// --- A failed look at the bulletin's names ---------------------------------------

// A look at the older backup or at the bulletin that the host fails (EIO,
// or no permission to look) leaves both as they were, and names the file
// and the host's reason on standard error; so does a look that fails while
// the new bulletin is put in place, once it is written.
TEST(NameLookFailureTest, NothingIsReplacedAndTheFailedLookIsNamed) {
  enum class When { kPreparing, kPuttingInPlace };
  const struct {
    const char* what;
    const char* path;  // the name whose look fails
    When when;
    int code;
    std::string console_after_memory_line;
    std::string reason;
  } cases[] = {
      {"the older backup, while the bulletin is prepared", "BDAY.BAK", When::kPreparing, 101,
       kBackupNotice + "Error:  bulletin BDAY.TXT could not be created.\r\n",
       "candles5: /BDAY.BAK: write fault\n"},
      {"the older backup, no permission to look", "BDAY.BAK", When::kPreparing, 5,
       kBackupNotice + "Error:  bulletin BDAY.TXT could not be created.\r\n",
       "candles5: /BDAY.BAK: access denied\n"},
      {"the bulletin, as the new one is put in place", "BDAY.TXT", When::kPuttingInPlace, 101,
       kBackupNotice + kScanStart + ProgressLine(9, 9) + "\r\n" +
           "Error:  bulletin BDAY.TXT could not be written.\r\n",
       "candles5: /BDAY.TXT: write fault\n"},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = EditionUserFile(kEdition5xx, LakesideUsers());
    board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
    BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
      if (c.when == When::kPreparing) {
        host.FailCall(HostCall::kInspect, 1, c.code, c.path);
        return;
      }
      // The next look at the name once the new bulletin is closed, written
      // whole.
      host.BeforeCall(
          HostCall::kClose, 1,
          [&c](FaultInjectingHost& h) { h.FailCall(HostCall::kInspect, 1, c.code, c.path); },
          kNewBulletin);
    });
    EXPECT_EQ(ran.exit_code, 1) << c.what;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition5xx) + c.console_after_memory_line) << c.what;
    EXPECT_EQ(ran.error_output, c.reason) << c.what;
    EXPECT_EQ(ran.files, BoardFilesWith(board, board.files)) << c.what;
  }
}

// A link that the host ends as interrupted is no file system without
// second names: the run acts on a stop request if one waits, and with none
// makes the link again, and the previous bulletin gets its second name
// (never moved, as where second names are missing).
TEST(NoSecondNamesTest, AnInterruptedLinkIsMadeAgainNotTakenForAFileSystemWithoutThem) {
  MemoryBoard board;
  board.users = EditionUserFile(kEdition5xx, LakesideUsers());
  board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
  BoardRun good = RunBoard(kEdition5xx, board);
  int links = 0;
  int replaces = 0;
  int good_replaces = 0;
  RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
    host.BeforeCall(HostCall::kSyncDirectory, 1,
                    [&](FaultInjectingHost& h) { good_replaces = h.CallCount(HostCall::kReplace); });
  });
  BoardRun ran = RunBoard(kEdition5xx, board, [&](MemoryHost&, FaultInjectingHost& host) {
    host.FailCall(HostCall::kLink, 1, kHostInterrupted);
    host.BeforeCall(HostCall::kSyncDirectory, 1, [&](FaultInjectingHost& h) {
      links = h.CallCount(HostCall::kLink);
      replaces = h.CallCount(HostCall::kReplace);
    });
  });
  EXPECT_EQ(ran.exit_code, 0);
  EXPECT_EQ(ran.console, good.console);
  EXPECT_EQ(ran.error_output, "");
  EXPECT_EQ(ran.files, good.files);
  EXPECT_EQ(links, 2);
  EXPECT_EQ(replaces, good_replaces);
}

// --- The system's memory running out -------------------------------------------

// An allocation that fails during the run (a process limit on memory) ends
// it with runtime error 203 at the place of the out-of-memory report, and
// the previous bulletin and the older backup stay as they were.
TEST(OutOfMemoryTest, TheRunEndsWithItsRuntimeErrorAndChangesNothing) {
  const struct {
    const char* what;
    FaultPoint point;
    std::string console_after_backup;
  } cases[] = {
      // The first block is read for the look at the file's edition, before
      // the progress line is shown: the report follows the prompt.
      {"reading the user file", ScanRead(1), kAbortPrompt},
      {"writing the new bulletin", kBulletinFirstWrite, kScanStart + ProgressLine(9, 9) + "\r\n"},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = EditionUserFile(kEdition10, LakesideUsers());
    board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
    BoardRun ran = RunBoard(kEdition10, board, [&](MemoryHost&, FaultInjectingHost& host) {
      BeforePoint(host, c.point, [](FaultInjectingHost&) { throw std::bad_alloc(); });
    });
    EXPECT_EQ(ran.exit_code, 203) << c.what;
    EXPECT_EQ(ran.console, UpToMemoryLine(kEdition10) + kBackupNotice + c.console_after_backup +
                               Report(203, "0001:0034"))
        << c.what;
    EXPECT_EQ(ran.files, BoardFilesWith(board, board.files)) << c.what;
  }
}

// Each step resolves the names it works on once and goes on with the host
// path and with what the resolution found there: a look is one inspection.
// The configuration is looked at and opened once, by the run and by the
// check. The user file is looked at and opened once: the look at its
// edition takes its first bytes from the scan's first block. The bulletin is
// looked at once to prepare the new one, whose swap asks once more what
// stands at the name; the backup is looked at when the new bulletin is
// prepared, then once where the swap makes it, the look that also finds
// another spelling of it to erase.
TEST(LookupCountTest, EachStepLooksAtItsNamesOnce) {
  const struct {
    const char* what;
    bool check;
    std::string path;
    int inspects;
    int opens;
  } cases[] = {
      {"the run's configuration", false, "candles.cfg", 1, 1},
      {"the check's configuration", true, "candles.cfg", 1, 1},
      {"the user file", false, kUsersPath, 1, 1},
      {"the bulletin", false, "BDAY.TXT", 1 + 1, 0},
      {"the backup", false, "BDAY.BAK", 1 + 1, 0},
  };
  for (const auto& c : cases) {
    MemoryBoard board;
    board.users = EditionUserFile(kEdition5xx, LakesideUsers());
    board.files = {{"BDAY.TXT", kPrevious}, {"BDAY.BAK", kOlder}};
    int inspects = 0;
    int opens = 0;
    BoardRun ran = RunBoard(
        kEdition5xx, board,
        [&](MemoryHost&, FaultInjectingHost& host) {
          for (int nth = 1; nth <= 20; ++nth) {
            host.BeforeCall(HostCall::kInspect, nth, [&](FaultInjectingHost&) { ++inspects; }, c.path);
            host.BeforeCall(HostCall::kOpen, nth, [&](FaultInjectingHost&) { ++opens; }, c.path);
          }
        },
        c.check ? std::vector<std::string>{"--check"} : std::vector<std::string>{});
    EXPECT_EQ(ran.exit_code, 0) << c.what;
    EXPECT_EQ(inspects, c.inspects) << c.what;
    EXPECT_EQ(opens, c.opens) << c.what;
  }
}

}  // namespace

// --- What a caught crash erases ----------------------------------------------

// While the new bulletin is written under its temporary name, a crash that
// the host catches (a fatal signal on a terminal) is to erase it; from the
// swap on, or once the night has dropped it, nothing.
TEST(EraseOnCrashTest, TheTemporaryFileIsNamedOnlyUntilItTakesItsNameOrIsDropped) {
  const struct {
    const char* what;
    std::string users;  // of candles5
    int exit_code;
  } cases[] = {
      {"a good night", EditionUserFile(kEdition5xx, LakesideUsers()), 0},
      {"a night whose scan fails", EditionUserFile(kEdition5xx, LakesideUsers()) + "part", 1},
  };
  for (const auto& c : cases) {
    MemoryHost host;
    FaultInjectingHost faults(host);
    MemoryBoard board;
    board.users = c.users;
    board.files = {{"BDAY.TXT", kPrevious}};
    PutBoard(host, board);
    std::string while_scanning = "(not looked at)";
    std::string while_written = "(not looked at)";
    std::string at_the_swap = "(not looked at)";
    BeforePoint(faults, ScanRead(1),
                [&](FaultInjectingHost&) { while_scanning = host.ErasedOnCrash(); });
    BeforePoint(faults, kBulletinFirstWrite,
                [&](FaultInjectingHost&) { while_written = host.ErasedOnCrash(); });
    faults.BeforeCall(HostCall::kSyncDirectory, 1,
                      [&](FaultInjectingHost&) { at_the_swap = host.ErasedOnCrash(); });
    const char* argv[] = {"candles5", nullptr};
    MemoryRun run =
        RunOnMemoryHost(host, [&] { return unit::EndedAs(faults, RunProgram(kEdition5xx, faults, 1, argv)); });
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(while_scanning, kNewBulletin) << c.what;
    if (c.exit_code == 0) {
      EXPECT_EQ(while_written, kNewBulletin) << c.what;
      EXPECT_EQ(at_the_swap, "") << c.what;
    }
    EXPECT_EQ(host.ErasedOnCrash(), "") << c.what << ", after the run";
    EXPECT_EQ(host.Files().count(kNewBulletin), 0u) << c.what;
  }
}
