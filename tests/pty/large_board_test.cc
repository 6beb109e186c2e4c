// A board of 100,000 records runs to the end: the counter reaches the last
// record and the bulletin shows exactly the users born today and later this
// month, wherever they stand in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/lakeside_board.h"

namespace {

constexpr int kRecords = 100000;

class LargeBoardTest : public EditionTest {};

TEST_P(LargeBoardTest, HundredThousandRecordsRunToTheEnd) {
  // Given the Lakeside board's five listed users at the first, last and
  // scattered places among 99,995 users whom the bulletin does not show
  std::vector<UserFields> unlisted = LakesideUnlistedUsers();
  std::vector<UserFields> listed = LakesideListedUsers();
  const int places[] = {0, 31415, 50000, 77777, kRecords - 1};
  std::vector<UserFields> users;
  users.reserve(kRecords);
  for (int i = 0, next_listed = 0; i < kRecords; ++i) {
    if (next_listed < 5 && i == places[next_listed]) {
      users.push_back(listed[static_cast<std::size_t>(next_listed++)]);
    } else {
      users.push_back(unlisted[static_cast<std::size_t>(i) % unlisted.size()]);
    }
  }
  WriteConfig();
  WriteUsers(users);

  // When the program runs
  RunResult run = Run();

  // Then the counter reaches 100,000 and the bulletin is the board's
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "", kRecords));
  EXPECT_EQ(board_.Read("BDAY.TXT"), LakesideBulletin(false));
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(LargeBoardTest);

}  // namespace
