/*
 * Checks that a clock reading becomes five texts: the month and the day in two digits, the year in
 * plain digits, and the English names of the month and the weekday. The readings stand in the
 * table, so the outcome does not depend on the day the test runs.
 */
#include "config/today_date.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TodayDateFromClockTest, TheFiveTextsOfAClockReading) {
  // Every month and every weekday the clock can give; the weekday is the
  // clock's own number (0 Sunday).
  const struct {
    // Months count from 1 but weekdays from 0, so {1996, 2, 13, 2} is 13 February, a Tuesday.
    ClockReading clock;  // year, month, day, weekday
    // Month and day get a leading zero below 10: 7 gives "07", 31 stays "31".
    const char* month_text;
    const char* day_text;
    const char* year_text;
    const char* month_name;
    const char* weekday_name;
  } cases[] = {
      {{1996, 1, 7, 0}, "01", "07", "1996", "January", "Sunday"},
      {{1996, 1, 1, 1}, "01", "01", "1996", "January", "Monday"},
      {{1996, 2, 13, 2}, "02", "13", "1996", "February", "Tuesday"},
      {{1996, 3, 6, 3}, "03", "06", "1996", "March", "Wednesday"},
      {{1996, 4, 11, 4}, "04", "11", "1996", "April", "Thursday"},
      {{1996, 5, 3, 5}, "05", "03", "1996", "May", "Friday"},
      {{1996, 5, 9, 4}, "05", "09", "1996", "May", "Thursday"},
      {{1996, 6, 1, 6}, "06", "01", "1996", "June", "Saturday"},
      {{1996, 7, 14, 0}, "07", "14", "1996", "July", "Sunday"},
      {{1996, 8, 15, 4}, "08", "15", "1996", "August", "Thursday"},
      {{1996, 9, 30, 1}, "09", "30", "1996", "September", "Monday"},
      {{2024, 10, 1, 2}, "10", "01", "2024", "October", "Tuesday"},
      {{1996, 11, 2, 6}, "11", "02", "1996", "November", "Saturday"},
      {{1996, 12, 31, 2}, "12", "31", "1996", "December", "Tuesday"},
      // The year has no padding or separators, however long.
      {{2024, 1, 1, 1}, "01", "01", "2024", "January", "Monday"},
      {{10000, 1, 1, 6}, "01", "01", "10000", "January", "Saturday"},
  };
  for (const auto& c : cases) {
    // Built from the numbers, not from the texts under test, so a failure names its case correctly
    // even when those are wrong.
    const std::string date = std::to_string(c.clock.year) + "-" + std::to_string(c.clock.month) +
                             "-" + std::to_string(c.clock.day);
    TodayDate today = TodayDateFromClock(c.clock);
    EXPECT_EQ(today.month_text.view(), c.month_text) << date;
    EXPECT_EQ(today.day_text.view(), c.day_text) << date;
    EXPECT_EQ(today.year_text.view(), c.year_text) << date;
    EXPECT_EQ(today.month_name.view(), c.month_name) << date;
    EXPECT_EQ(today.weekday_name.view(), c.weekday_name) << date;
  }
}

}  // namespace
