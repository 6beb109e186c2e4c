// The programs on a real terminal: the progress line drawn with the counter
// at column 25, the abort by key, Ctrl-C, a runtime error and a run in the
// background; after each, the terminal's settings are what they were.
#include <signal.h>
#include <sys/stat.h>
#include <string.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/expected_text.h"
#include "pty/terminal_session.h"

namespace {

// Friday, 3 May 1996, noon; the clock runs from there.
constexpr char kFakeTime[] = "1996-05-03 12:00:00";

constexpr char kOldBulletin[] = "yesterday's bulletin\r\n\xC4\xC4\r\n";

// Users born on other days than today, in another month: a long scan that
// files nothing.
std::string QuietUserFile(const UserRecordLayout& layout, int count) {
  std::string one = UserRecordBytes(layout, {"JOHN DOE", "Johnny", "01/15/60", 10});
  std::string bytes;
  bytes.reserve(one.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes += one;
  return bytes;
}

// The screen row that holds the progress line ("" when there is none).
std::string ProgressRow(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    if (row.rfind("Processing user record:", 0) == 0) return row;
  }
  return "";
}

// The column of each CSI n G in `bytes`; -1 for any other control
// sequence.
std::vector<int> CursorColumnsPlaced(const std::string& bytes) {
  std::vector<int> columns;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = bytes.find_first_not_of("0123456789", at + 2);
    bool column_move = end != std::string::npos && end > at + 2 && bytes[end] == 'G';
    columns.push_back(column_move ? std::atoi(bytes.c_str() + at + 2) : -1);
  }
  return columns;
}

// The counter that stands from column 25 of the progress row.
int CounterShown(const std::string& row) {
  if (row.size() < 25) return 0;
  return std::atoi(row.substr(24).c_str());
}

// True when `row` is a progress line of `total` records whose counter (of
// any value from 1 up) has "^C" written over its first two columns.
bool ShowsBreakOverCounter(const std::string& row, int total) {
  for (std::size_t digits = 1; digits <= std::to_string(total).size(); ++digits) {
    // Of a counter of `digits` digits, those after the first two still show.
    std::size_t kept_count = digits > 2 ? digits - 2 : 0;
    std::string kept = row.substr(std::min<std::size_t>(row.size(), 26), kept_count);
    if (kept.size() != kept_count || kept.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    int counter = digits == 1 ? 5 : std::atoi(("10" + kept).c_str());
    if (counter < total && row == Overwritten(ProgressLine(counter, total), 25, "^C")) return true;
  }
  return false;
}

class TerminalTest : public ::testing::TestWithParam<ProgramUnderTest> {
 protected:
  void SetUp() override {
    board_.Write("candles.cfg", ConfigText(ConfigLines{}));
    mode_before_ = session_.Mode();
    stty_before_ = session_.SttyAll();
  }

  void WriteUsers(const std::string& bytes) { board_.Write("bbs/mwork/users.dat", bytes); }

  // A sparse user file of `count` records of no one (all zero bytes, none
  // of them on the disk): the scan reads them all and files no name.
  void WriteEmptyRecords(int count) {
    WriteUsers("");
    std::uintmax_t bytes = std::uintmax_t(count) * Program().layout->record_size_bytes;
    std::filesystem::resize_file(board_.Path("bbs/mwork/users.dat"), bytes);
  }

  // The terminal is handed back as it was found.
  void ExpectTerminalRestored() {
    EXPECT_EQ(DescribeMode(session_.Mode()), DescribeMode(mode_before_));
    EXPECT_EQ(session_.SttyAll(), stty_before_);
  }

  // While the program runs in the foreground, keys are taken one by one
  // without echo: the restore checked afterwards is a real one.
  void ExpectTerminalTakenOver() {
    struct termios during = session_.Mode();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << DescribeMode(during);
  }

  const ProgramUnderTest& Program() const { return GetParam(); }

  TempBoard board_;
  TerminalSession session_;
  struct termios mode_before_ = {};
  std::string stty_before_;
};

TEST_P(TerminalTest, ProgressLineDrawsCounterAtColumn25) {
  WriteUsers(QuietUserFile(*Program().layout, 12));
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  TerminalEnd end = session_.Wait(60000);
  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 0) << session_.Output();

  // The screen shows what a log shows, line for line.
  std::string log = ConsoleUpToMemoryLine(Program()) + ScanStart() +
                    CrLfLines({ProgressLine(12, 12)}) + ClosingReport("BDAY.TXT");
  std::vector<std::string> expected_rows = SplitCrLf(log);
  expected_rows.push_back("");  // the cursor's row after the last line end
  EXPECT_EQ(ScreenRows(session_.Output()), expected_rows);

  // The cursor is placed with CSI n G only: at column 25 for the counter,
  // and after it (column 27) once the line stands whole. A run this short
  // may draw the whole line at once, counter included.
  std::vector<int> moves = CursorColumnsPlaced(session_.Output());
  ASSERT_FALSE(moves.empty()) << "no cursor placement sent";
  for (int column : moves) EXPECT_TRUE(column == 25 || column == 27) << column;
  ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Programs, TerminalTest, ::testing::ValuesIn(BothPrograms()),
                         [](const auto& info) { return ProgramName(info.param); });

constexpr int kLongScanRecords = 20'000'000;

// The long scans run candles10 on 20,000,000 records of no one (20 GB, none
// of it on the disk): a record of no one costs the scan a few instructions,
// so that many keep it going for seconds, long enough for a busy machine's
// keys and signals to come while it runs. Past six digits the counter
// stands over the "o" of "of".
class LongScanTest : public TerminalTest {
 protected:
  void WriteLongUserFile() { WriteEmptyRecords(kLongScanRecords); }
};

// XOFF and XON as typed: the terminal stops sending the program's output,
// so that its next write waits, and lets it go on.
constexpr char kStopOutput[] = "\x13";
constexpr char kResumeOutput[] = "\x11";

TEST_P(TerminalTest, AKeyWaitingWhenTheScanStartsAbortsAndTheRestOfItIsDiscarded) {
  // Given a previous bulletin, and the terminal's output held (XOFF) so that
  // the program waits at its first write once it has taken the terminal over
  board_.Write("BDAY.TXT", kOldBulletin);
  WriteUsers(QuietUserFile(*Program().layout, 1000));
  session_.Type(kStopOutput);
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  ASSERT_TRUE(session_.WaitForTakeover(60000)) << session_.Output();
  // When an arrow key (three bytes) is typed before the scan looks for keys
  session_.Type("\x1b[A");
  session_.Type(kResumeOutput);
  TerminalEnd end = session_.Wait(120000);

  // Then the run stops before the first record, with the previous bulletin
  // where it was, and the arrow key's other bytes do not reach the shell
  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 1);
  std::vector<std::string> rows = ScreenRows(session_.Output());
  EXPECT_EQ(ProgressRow(rows), "Processing user record:       of 1000");
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
            (std::vector<std::string>{"", "Program aborted -- backup restored.", ""}));
  EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"}));
  EXPECT_EQ(session_.PendingInputBytes(), 0) << "typed bytes left for the shell";
  ExpectTerminalRestored();
}

TEST_P(TerminalTest, AFatalSignalEndsTheRunByItselfOnceTheTerminalIsRestored) {
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE}) {
    // Given a run that has taken the terminal over, made its new bulletin's
    // temporary file and waits for its user file (a pipe no one writes)
    board_.Write("BDAY.TXT", kOldBulletin);
    board_.Remove("bbs/mwork/users.dat");
    board_.MakeDir("bbs/mwork");
    ASSERT_EQ(mkfifo(board_.Path("bbs/mwork/users.dat").c_str(), 0644), 0);
    TerminalSession session;
    const std::string mode_before = DescribeMode(session.Mode());
    session.Start(Program().path, {}, board_.Root(), kFakeTime);
    ASSERT_TRUE(session.WaitForOutput("Press any key to abort.", 60000)) << session.Output();
    ASSERT_TRUE(board_.Exists("BDAY.TXT.candles-new"));
    // When a fatal signal comes
    session.Signal(signal_number);
    TerminalEnd end = session.Wait(120000);
    // Then the program ends by that signal, with the terminal as it was and
    // the new bulletin dropped, as a stop drops it
    std::string what = strsignal(signal_number);
    ASSERT_TRUE(end.ended) << what << ": " << session.Output();
    EXPECT_EQ(end.exit_code, 128 + signal_number) << what << ": " << session.Output();
    EXPECT_EQ(DescribeMode(session.Mode()), mode_before) << what;
    EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin) << what;
    EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"})) << what;
  }
}

TEST_P(LongScanTest, CtrlCDuringScanEndsWith255AndKeepsTheBulletin) {
  board_.Write("BDAY.TXT", kOldBulletin);
  WriteLongUserFile();
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  ASSERT_TRUE(session_.WaitForOutput("\x1b[25G", 60000)) << session_.Output();
  // The output is held (XOFF) so that the scan waits at its next redraw; the
  // Ctrl-C lets it go on (a signal key restarts the output).
  session_.Type(kStopOutput);
  ExpectTerminalTakenOver();
  session_.Type("\x03");
  TerminalEnd end = session_.Wait(120000);

  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 255);
  // The break is noticed at the counter's next write, after the cursor was
  // put on column 25: "^C" stands there, over the previous counter, and the
  // line ends.
  std::vector<std::string> rows = ScreenRows(session_.Output());
  std::string progress = ProgressRow(rows);
  EXPECT_TRUE(ShowsBreakOverCounter(progress, kLongScanRecords)) << progress;
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], progress) << "nothing may follow the ^C line";
  EXPECT_EQ(rows.back(), "");
  // The previous bulletin stays, and neither a backup nor the new bulletin
  // is left.
  EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"}));
  ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(Programs, LongScanTest, ::testing::Values(Candles10()),
                         [](const auto& info) { return ProgramName(info.param); });

// A stop signal while the scan runs: the terminal's output is held first,
// so that the program cannot get past the scan before the signal is there.
class TerminalStopSignalTest : public LongScanTest {
 protected:
  void RunAndStop(int signal_number) {
    // Each stop on a terminal of its own.
    TerminalSession session;
    const struct termios mode_before = session.Mode();
    const std::string stty_before = session.SttyAll();
    board_.Write("BDAY.TXT", kOldBulletin);
    board_.Write("BDAY.BAK", "an older backup\r\n");
    WriteLongUserFile();
    session.Start(Program().path, {}, board_.Root(), kFakeTime);
    ASSERT_TRUE(session.WaitForOutput("Press any key to abort.", 60000)) << session.Output();
    session.Type(kStopOutput);
    session.Signal(signal_number);
    session.Type(kResumeOutput);
    TerminalEnd end = session.Wait(120000);

    ASSERT_TRUE(end.ended) << session.Output();
    EXPECT_EQ(end.exit_code, 128 + signal_number) << "ended by the signal itself";
    std::vector<std::string> rows = ScreenRows(session.Output());
    // The stop is acted on at the first console write after the signal:
    // before the progress line, or on it with the counter short of the end;
    // the line is ended and nothing follows.
    std::string progress = ProgressRow(rows);
    EXPECT_LT(CounterShown(progress), kLongScanRecords) << "the scan ran to the end";
    ASSERT_GE(rows.size(), 2u);
    const std::string& last = rows[rows.size() - 2];
    EXPECT_TRUE(last == "Press any key to abort." || last == "" ||
                (!progress.empty() && last == progress))
        << ::testing::PrintToString(rows);
    EXPECT_EQ(rows.back(), "");
    for (const std::string& row : rows) {
      EXPECT_EQ(row.find("Created bulletin file"), std::string::npos) << row;
    }
    // Nothing has changed: the previous bulletin and the older backup are
    // where they were, and the new bulletin is gone.
    EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin);
    EXPECT_EQ(board_.Read("BDAY.BAK"), "an older backup\r\n");
    EXPECT_EQ(board_.List(),
              (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT", "bbs", "candles.cfg"}));
    EXPECT_EQ(DescribeMode(session.Mode()), DescribeMode(mode_before));
    EXPECT_EQ(session.SttyAll(), stty_before);
  }
};

TEST_P(TerminalStopSignalTest, SigtermOrSighupDuringTheScanChangesNothing) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    RunAndStop(signal_number);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TerminalStopSignalTest, ::testing::Values(Candles10()),
                         [](const auto& info) { return ProgramName(info.param); });

TEST_P(TerminalTest, RuntimeErrorRestoresTerminal) {
  // 2,286 birthdays today take more list nodes than the heap budget holds.
  std::vector<UserFields> users(2286, UserFields{"JANE DOE", "Jane", "05/03/70", 10});
  WriteUsers(UserFileBytes(*Program().layout, users));
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  TerminalEnd end = session_.Wait(60000);
  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 203);
  std::vector<std::string> rows = ScreenRows(session_.Output());
  ASSERT_GE(rows.size(), 2u);
  // The report is written at the cursor, right after the counter.
  EXPECT_EQ(rows[rows.size() - 2],
            Overwritten(ProgressLine(2286, 2286), 29, "Runtime error 203 at 0001:0012."));
  ExpectTerminalRestored();
}

// Long enough a scan to look at the terminal while it runs: records of no
// one, as for the long scans.
constexpr int kBackgroundRecords = 999999;

TEST_P(TerminalTest, BackgroundRunNeitherStopsNorReadsTheKeyboard) {
  // Output from a background job stops it (TOSTOP), as it does for a
  // background writer that does not guard against it.
  struct termios mode = session_.Mode();
  mode.c_lflag |= TOSTOP;
  session_.SetMode(mode);
  mode_before_ = session_.Mode();
  stty_before_ = session_.SttyAll();
  {
    TerminalSession plain;
    plain.SetMode(mode);
    plain.Start("/bin/echo", {"hello"}, board_.Root(), kFakeTime, /*background=*/true);
    TerminalEnd echo_end = plain.Wait(30000);
    ASSERT_TRUE(echo_end.stopped) << "the terminal did not stop a background writer";
  }

  // A line of input is already waiting (the terminal is in canonical
  // mode): a program that read the terminal from the background would be
  // stopped too.
  WriteEmptyRecords(kBackgroundRecords);
  session_.Type("x\n");
  // The terminal echoes the line from a queue of its own: on a busy machine
  // the echo may come after the program's first lines unless it is awaited.
  ASSERT_TRUE(session_.WaitForOutput("x\r\n", 60000)) << session_.Output();
  session_.Start(Program().path, {}, board_.Root(), kFakeTime, /*background=*/true);
  // The foreground's terminal settings stay as they are during the scan.
  ASSERT_TRUE(session_.WaitForOutput("Processing user record:", 60000)) << session_.Output();
  EXPECT_EQ(DescribeMode(session_.Mode()), DescribeMode(mode_before_));
  TerminalEnd end = session_.Wait(120000);
  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_FALSE(end.stopped) << session_.Output();
  EXPECT_EQ(end.exit_code, 0) << session_.Output();

  // The terminal echoed the line itself (the program left its settings
  // alone), then the whole run shows.
  std::string log = "x\r\n" + ConsoleUpToMemoryLine(Program()) + ScanStart() +
                    CrLfLines({ProgressLine(kBackgroundRecords, kBackgroundRecords)}) +
                    ClosingReport("BDAY.TXT");
  std::vector<std::string> expected_rows = SplitCrLf(log);
  expected_rows.push_back("");
  EXPECT_EQ(ScreenRows(session_.Output()), expected_rows);
  EXPECT_TRUE(board_.Exists("BDAY.TXT"));
  ExpectTerminalRestored();
}

}  // namespace
