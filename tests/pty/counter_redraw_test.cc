// The record counter on a real terminal, byte by byte: after the progress
// line is drawn once, each redraw places the cursor on column 25 and sends
// the counter's digits and nothing else, and a runtime error report that
// ends the scan stands right after the last counter.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/expected_text.h"
#include "pty/terminal_session.h"

namespace {

// Friday, 3 May 1996, noon; the clock runs from there.
constexpr char kFakeTime[] = "1996-05-03 12:00:00";

// A long scan of records of no one, then 2,286 birthdays today: more list
// nodes than the name store holds. The records of no one are a hole in a
// sparse file (all zero bytes, none of them on the disk): the scan of
// nearly a million of them lasts long enough for several redraws, and the
// counter stays within its six columns.
constexpr int kBirthdaysToday = 2286;
constexpr int kRecords = 999999;
constexpr int kQuietRecords = kRecords - kBirthdaysToday;

// The digits at `at` in `text`, moving `at` past them.
std::string TakeDigits(const std::string& text, std::size_t& at) {
  std::size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  std::string digits = text.substr(at, end - at);
  at = end;
  return digits;
}

TEST(CounterRedrawTest, OnlyTheCounterIsRedrawnAndTheReportFollowsIt) {
  TempBoard board;
  board.Write("candles.cfg", ConfigText(ConfigLines{}));
  const UserRecordLayout& layout = *Candles5().layout;
  std::string today = UserRecordBytes(layout, {"JANE DOE", "Jane", "05/03/70", 10});
  board.Write("bbs/mwork/users.dat", "");
  const std::string users_path = board.Path("bbs/mwork/users.dat");
  std::filesystem::resize_file(users_path, std::uintmax_t{kQuietRecords} * today.size());
  {
    std::ofstream users(users_path, std::ios::binary | std::ios::app);
    for (int i = 0; i < kBirthdaysToday; ++i) users << today;
  }
  TerminalSession session;
  session.Start(Candles5().path, {}, board.Root(), kFakeTime);
  TerminalEnd end = session.Wait(60000);
  ASSERT_TRUE(end.ended) << session.Output();
  EXPECT_EQ(end.exit_code, 203);

  const std::string& output = session.Output();
  std::size_t at = output.find("Processing user record:");
  ASSERT_NE(at, std::string::npos) << output;
  // The line is drawn whole once, with whatever counter it had then (none
  // at first).
  std::size_t first_end = output.find('\x1b', at);
  ASSERT_NE(first_end, std::string::npos) << output.substr(at);
  std::string first = output.substr(at, first_end - at);
  int counter = first.size() > 24 ? std::atoi(first.c_str() + 24) : 0;
  EXPECT_EQ(first, ProgressLine(counter, kRecords));
  at = first_end;

  // Then cursor placements on the progress row: at column 25, each
  // followed by the new counter; the one right after the whole line may put
  // the cursor after the counter it showed.
  bool after_first_draw = true;
  int redraws = 0;
  while (at < output.size() && output.compare(at, 2, "\x1b[") == 0) {
    at += 2;
    std::string column = TakeDigits(output, at);
    ASSERT_TRUE(at < output.size() && output[at] == 'G') << output.substr(first_end);
    ++at;
    std::string digits = TakeDigits(output, at);
    if (column == "25") {
      ASSERT_FALSE(digits.empty()) << output.substr(first_end);
      EXPECT_GT(std::atoi(digits.c_str()), counter);
      counter = std::atoi(digits.c_str());
      ++redraws;
    } else {
      EXPECT_TRUE(after_first_draw && digits.empty() &&
                  column == std::to_string(25 + std::to_string(counter).size()))
          << "cursor placed on column " << column << " in " << output.substr(first_end);
    }
    after_first_draw = false;
  }
  EXPECT_GE(redraws, 1) << "the scan was over before the counter was redrawn";
  EXPECT_EQ(counter, kRecords);
  // The report comes at the cursor, right after the last counter, and ends
  // the output (the terminal turns its LF into CR LF).
  EXPECT_EQ(output.substr(at), "Runtime error 203 at 0001:0012.\r\r\n");
}

}  // namespace
