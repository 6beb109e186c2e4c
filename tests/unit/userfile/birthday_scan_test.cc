/*
 * Checks how a user record is sorted into the birthday lists. The first part gives MatchBirthday a
 * decoded user and the scan's settings and looks at the answer: on today's list, on the month's
 * list, and under which day. The second part sends whole record bytes through FileRecord, which
 * matches the record and puts its name into the lists. List nodes come from a store of limited
 * size, so the tests give back what they take, and one of them fills the store to see where filing
 * stops.
 */
#include "userfile/birthday_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "mkusers/user_record_writer.h"
#include "support/text_support.h"
#include "unit/unit_support.h"

namespace {

struct MatchCase {
  const char* what;
  std::string date_bytes;  // the nine stored bytes
  std::int16_t level;
  const char* today_day;   // ScanInputs::day_text; the month is "05"
  std::int16_t min_level;
  bool whole_month;
  bool today;
  bool month;
  // Looked at only when month is expected to be true; the 0 in other rows is a filler.
  std::int16_t month_day;
};

// Fills in both forms of the date, the nine raw bytes and the text cut at the first NUL. They
// differ when a NUL stands early: the bytes may still hold a day where the text is just "05".
DecodedUser User(const std::string& date_bytes, std::int16_t level) {
  DecodedUser user;
  user.listed_name = Text("JANE DOE");
  user.birth_date_bytes = unit::Bytes(date_bytes);
  user.birth_date_text = CutAtNul(unit::Bytes(date_bytes));
  user.level = level;
  return user;
}

// Nine NULs are added and the result cut to nine bytes, so "05/09/61" ends in one NUL and an empty
// date is all NULs.
std::string Date(const std::string& text) { return (text + std::string(9, '\0')).substr(0, 9); }

TEST(MatchBirthdayTest, Table) {
  // R lists the remaining days of the month, A the whole month.
  const bool R = false;
  const bool A = true;
  // The minimum level applies to today's list alone, so a level 0 user can still be on the
  // month's. With R, today's own day is left off the month's list, even for a user whose level
  // keeps him off today's. Days are compared as characters: " 7" sorts before "01" because a blank
  // is less than '0', so it is not a remaining day, yet with A it is read as day 7. "9/" is no
  // number and is not listed.
  const MatchCase cases[] = {
      // Today's test: month, slash, day and a level of at least min_level.
      {"today, level equal", Date("05/09/61"), 10, "09", 10, R, true, false, 0},
      {"today, level one below", Date("05/09/61"), 9, "09", 10, R, false, false, 0},
      {"today, negative level, min_level 0", Date("05/09/61"), -1, "09", 0, R, false, false, 0},
      {"today, lowest min_level", Date("05/09/61"), -32768, "09", -32768, R, true, false, 0},
      {"today, whole month: both lists", Date("05/09/61"), 10, "09", 10, A, true, true, 9},
      {"today below min_level, whole month", Date("05/09/61"), 9, "09", 10, A, false, true, 9},
      {"only the first five bytes count", "05/09xxxx", 10, "09", 0, R, true, false, 0},
      // The slash matters to today's test only.
      {"dash for slash, remaining days", Date("05-09/61"), 10, "09", 0, R, false, false, 0},
      {"dash for slash, whole month", Date("05-09/61"), 10, "09", 0, A, false, true, 9},
      {"dash for slash, later day", Date("05-21/70"), 10, "09", 0, R, false, true, 21},
      // The month's test.
      {"later day", Date("05/21/70"), 0, "09", 10, R, false, true, 21},
      {"next day", Date("05/10/70"), 0, "09", 10, R, false, true, 10},
      {"earlier day, remaining days", Date("05/08/70"), 0, "09", 10, R, false, false, 0},
      {"earlier day, whole month", Date("05/08/70"), 0, "09", 10, A, false, true, 8},
      {"first of the month, whole month", Date("05/01/70"), 0, "09", 10, A, false, true, 1},
      {"other month", Date("06/09/70"), 10, "09", 0, A, false, false, 0},
      {"one-digit month", Date("5/09/61"), 10, "09", 0, A, false, false, 0},
      {"one-digit month and day", Date("5/9/61"), 10, "09", 0, A, false, false, 0},
      {"empty date", Date(""), 10, "09", 0, A, false, false, 0},
      // The 31st with the remaining days: nothing of the month is left.
      {"31st, day 31", Date("05/31/70"), 10, "31", 0, R, true, false, 0},
      {"31st, day 30", Date("05/30/70"), 0, "31", 0, R, false, false, 0},
      {"31st, whole month, day 31", Date("05/31/70"), 0, "31", 0, A, true, true, 31},
      // Day characters that give no day from 1 to 31 are not listed.
      {"day 00", Date("05/00/70"), 0, "09", 0, A, false, false, 0},
      {"day 32", Date("05/32/70"), 0, "09", 0, A, false, false, 0},
      {"day 99, remaining days", Date("05/99/70"), 0, "09", 0, R, false, false, 0},
      {"letters for the day", Date("05/AB/70"), 0, "09", 0, R, false, false, 0},
      {"blank and digit", Date("05/ 7/70"), 0, "01", 0, A, false, true, 7},
      {"blank and digit, remaining days", Date("05/ 7/70"), 0, "01", 0, R, false, false, 0},
      {"day and a slash", Date("05/9/61"), 0, "01", 0, A, false, false, 0},
      // The tests look at the stored bytes, NUL included, not at the text.
      {"NUL in byte 3, later day", std::string("05\0" "21/70\0\0", 9), 0, "09", 0, R, false, true, 21},
      {"NUL in the day", std::string("05/0\0\0\0\0\0", 9), 0, "09", 0, A, false, false, 0},
  };
  for (const MatchCase& c : cases) {
    // The inputs hold a pointer to this object, so it must outlive them.
    const ScanEdition edition{&kLayout5xx, "candles5", "candles10"};
    ScanInputs inputs{&edition,   Text("C:\\BBS\\"), false, c.min_level, c.whole_month,
                      Text("05"), Text(c.today_day)};
    BirthdayMatch match = MatchBirthday(User(c.date_bytes, c.level), inputs);
    EXPECT_EQ(match.today, c.today) << c.what;
    EXPECT_EQ(match.month, c.month) << c.what;
    if (c.month) {
      EXPECT_EQ(match.month_day, c.month_day) << c.what;
    }
  }
}

// The scan and the board check file a record with FileRecord: on 9 May,
// listing the whole month from level 10 up.
class FileRecordTest : public ::testing::Test {
 protected:
  FiledRecord File(const UserFields& user) {
    // The bytes are written with the same layout that the edition in inputs_ names; a different
    // one would put the fields elsewhere. The record is gone when this function returns, so the
    // lists must hold their own copies of the name and date that the tests read later.
    std::string record = UserRecordBytes(kLayout5xx, user);
    return FileRecord(inputs_, reinterpret_cast<const unsigned char*>(record.data()), lists_);
  }
  // Runs after a failed ASSERT too, so the nodes go back to the store in that case as well.
  void TearDown() override { FreeLists(lists_); }

  const ScanEdition edition_{&kLayout5xx, "candles5", "candles10"};
  ScanInputs inputs_{&edition_, Text("C:\\BBS\\"), false, 10, true, Text("05"), Text("09")};
  BirthdayLists lists_;
};

TEST_F(FileRecordTest, EachListTheRecordMatchesGetsItsNameAndCount) {
  // Born on 9 May with level 10, so the name goes on both lists; the next user, at level 0, gets
  // on the month's list only.
  EXPECT_TRUE(File({"JANE DOE", "", "05/09/61", 10}).stored);
  EXPECT_TRUE(File({"MAY BIRD", "", "05/21/70", 0}).stored);
  FiledRecord other_month = File({"JUNE BUG", "", "06/09/70", 10});
  // True although no list took the name: stored says that nothing failed to fit, not that
  // something was added.
  EXPECT_TRUE(other_month.stored);
  EXPECT_FALSE(other_month.match.today);
  EXPECT_FALSE(other_month.match.month);

  EXPECT_EQ(lists_.today_count, 1);
  EXPECT_EQ(lists_.month_count, 2);
  ASSERT_NE(lists_.today, nullptr);
  EXPECT_EQ(lists_.today->name.view(), "JANE DOE");
  EXPECT_EQ(lists_.today->birth_text.view(), "05/09/61");
  EXPECT_EQ(lists_.today->next, nullptr);
  ASSERT_NE(lists_.days[9], nullptr);
  EXPECT_EQ(lists_.days[9]->name.view(), "JANE DOE");
  ASSERT_NE(lists_.days[21], nullptr);
  EXPECT_EQ(lists_.days[21]->name.view(), "MAY BIRD");
  // A name filed under a wrong day would leave the counts right, so the other days are checked to
  // be empty.
  for (int day = 1; day <= kDaysInLongestMonth; ++day) {
    if (day != 9 && day != 21) {
      EXPECT_EQ(lists_.days[day], nullptr) << day;
    }
  }
}

TEST_F(FileRecordTest, ANameTheStoreCannotTakeEndsTheRecordsFiling) {
  NameList filler = nullptr;
  // Leaves exactly one free node. The names are all alike, which works because a repeated name
  // takes a node of its own.
  for (std::int64_t i = 0; i < NameStoreCapacity() - 1; ++i) {
    ASSERT_TRUE(InsertNameInOrder(filler, Text("X"), Text()));
  }
  // Today's name takes the last node; the day list's does not fit, and
  // the match still says what the record is.
  FiledRecord filed = File({"JANE DOE", "", "05/09/61", 10});
  EXPECT_FALSE(filed.stored);
  EXPECT_TRUE(filed.match.today);
  EXPECT_TRUE(filed.match.month);
  ASSERT_NE(lists_.today, nullptr);
  EXPECT_EQ(lists_.days[9], nullptr);
  // Once today's name does not fit, the month is not tried.
  FiledRecord next = File({"JOHN DOE", "", "05/09/62", 10});
  EXPECT_FALSE(next.stored);
  // The counts tell how many records matched, not how many names were stored: the second name
  // found no room but is counted. The month stays at 1 because the second record's filing ended
  // before reaching it.
  EXPECT_EQ(lists_.today_count, 2);
  EXPECT_EQ(lists_.month_count, 1);
  EXPECT_EQ(lists_.days[9], nullptr);
  // This list is not part of lists_, so TearDown does not free it.
  FreeList(filler);
}

}  // namespace
