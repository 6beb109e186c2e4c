// The Windows programs on a console, as far as wine gives one: on a
// pseudo-terminal wine's console turns the typed bytes into key events and
// Ctrl-C into the console's Ctrl-C event, and draws the console's screen
// buffer on the terminal (its own cursor moves, UTF-8 text). So the key
// test, the cursor placed by the console calls, Ctrl-C and the console's
// output code page are seen as a sysop at a Windows console sees them.
// Skipped unless the programs under test are the Windows build's
// (scripts/windows-test.sh). Ctrl-Break and a closed console window cannot
// be made under wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "pty/terminal_session.h"

namespace {

constexpr char kFakeTime[] = "1996-05-03 12:00:00";
const std::string kOldBulletin = "last night's bulletin\r\n";

// Records of no one (all zero bytes): the scan reads them all and files no
// name. Twenty million of them keep it busy for seconds, long past the key.
// Long enough that the key is taken well before the end on a busy machine:
// a record of nobody costs the scan a few instructions.
constexpr std::uint64_t kLongScanRecords = 20'000'000;

class WindowsConsoleTest : public BoardTest {
 protected:
  void SetUp() override {
    if (!TestingWindowsPrograms()) {
      GTEST_SKIP() << "the console of the Windows programs under wine (CANDLES5_PATH, CANDLES10_PATH)";
    }
  }

  // A sparse user file of kLongScanRecords empty records (not watched by
  // the fixture, which would read it whole).
  void WriteLongUserFile() {
    board_.Write(kUserFile, "");
    std::filesystem::resize_file(board_.Path(kUserFile),
                                 kLongScanRecords * Layout().record_size_bytes);
  }

  // The progress row of the screen, or "" when there is none.
  static std::string ProgressRow(const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.rfind("Processing user record:", 0) == 0) return row;
    }
    return "";
  }

  TerminalSession session_;
};

TEST_F(WindowsConsoleTest, AKeyTypedDuringTheScanAbortsAndKeepsTheBulletin) {
  WriteConfig();
  WriteLongUserFile();
  board_.Write("BDAY.TXT", kOldBulletin);
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  ASSERT_TRUE(session_.WaitForOutput("Processing user record:", 60000)) << session_.Output();
  session_.Type("x");
  TerminalEnd end = session_.Wait(120000);

  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 1);
  std::vector<std::string> rows = ScreenRows(session_.Output());
  // The counter was redrawn in place at column 25, short of the end: its
  // field is six columns wide, so six digits reach up to "of", and a
  // seventh stands over its "o".
  std::string progress = ProgressRow(rows);
  std::smatch counter;
  ASSERT_TRUE(std::regex_search(progress, counter,
                                std::regex("^Processing user record: ([0-9]{1,8})")))
      << progress;
  std::string field = "      of " + std::to_string(kLongScanRecords);
  field.replace(0, counter[1].length(), counter[1].str());
  EXPECT_EQ(progress, "Processing user record: " + field);
  EXPECT_LT(std::stoull(counter[1].str()), kLongScanRecords);
  // Wine's console has no escape-sequence processing: the cursor was moved
  // by console calls (which wine draws as CSI n D), and the program's own
  // "ESC [ 25 G", which wine would pass to the terminal as it stands, was
  // never written.
  EXPECT_EQ(session_.Output().find("\x1b[25G"), std::string::npos);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
            (std::vector<std::string>{"", "Program aborted -- backup restored.", ""}));
  EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"}));
}

TEST_F(WindowsConsoleTest, CtrlCDuringTheScanEndsWith255AndKeepsTheBulletin) {
  WriteConfig();
  WriteLongUserFile();
  board_.Write("BDAY.TXT", kOldBulletin);
  session_.Start(Program().path, {}, board_.Root(), kFakeTime);
  ASSERT_TRUE(session_.WaitForOutput("Processing user record:", 60000)) << session_.Output();
  session_.Type("\x03");
  TerminalEnd end = session_.Wait(120000);

  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 255);
  // "^C" stands over the counter at column 25, and the line is ended.
  std::vector<std::string> rows = ScreenRows(session_.Output());
  std::string progress = ProgressRow(rows);
  EXPECT_EQ(progress.substr(0, 26), "Processing user record: ^C") << progress;
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], progress) << "nothing may follow the ^C line";
  EXPECT_EQ(board_.Read("BDAY.TXT"), kOldBulletin);
  EXPECT_EQ(board_.List(), (std::vector<std::string>{"BDAY.TXT", "bbs", "candles.cfg"}));
}

// The console's own code page is 1252, where byte 0x82 is a low quote: the
// run writes in code page 437 (0x82 is é) and gives 1252 back at its end.
TEST_F(WindowsConsoleTest, TheConsoleShowsCodePage437AndGetsItsCodePageBack) {
  ConfigLines config;
  config.bulletin_path = "CAF\x82.TXT";
  WriteConfig(config);
  WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});
  // cmd.exe runs the program between two chcp; the program by its Windows
  // name on drive Z:, wine's view of the Linux root.
  std::string program = "Z:" + Program().path;
  for (char& c : program) {
    if (c == '/') c = '\\';
  }
  session_.Start("C:\\windows\\system32\\cmd.exe",
                 {"/c", "chcp 1252 & " + program + " candles.cfg & chcp"}, board_.Root(),
                 kFakeTime);
  TerminalEnd end = session_.Wait(120000);

  ASSERT_TRUE(end.ended) << session_.Output();
  EXPECT_EQ(end.exit_code, 0);
  const std::string& output = session_.Output();
  std::size_t set = output.find("Active code page: 1252");
  std::size_t created = output.find("Created bulletin file CAF\xC3\xA9.TXT.");  // é in UTF-8
  std::size_t given_back = output.rfind("Active code page: 1252");
  ASSERT_NE(set, std::string::npos) << output;
  ASSERT_NE(created, std::string::npos) << output;
  EXPECT_LT(set, created);
  EXPECT_GT(given_back, created) << output;
  EXPECT_EQ(output.find("\xE2\x80\x9A"), std::string::npos) << "a low quote: 0x82 in code page 1252";
}

}  // namespace
