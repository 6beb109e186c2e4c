/*
 * Checks how TodayDateFromClock turns the clock's numbers into the texts for month, day and year
 * and the names of month and weekday. Each test passes the numbers in directly, so no result
 * depends on the day the tests run.
 */
#include "config/today_date.h"

#include <gtest/gtest.h>

namespace {

TEST(TodayDateFromClockTest, MonthAndDayGetTwoDigits) {
  // The order is year, month, day, weekday. Weekdays count from Sunday as 0, so 4 is Thursday.
  TodayDate may9 = TodayDateFromClock({1996, 5, 9, 4});
  EXPECT_EQ(may9.month_text.view(), "05");
  EXPECT_EQ(may9.day_text.view(), "09");
  EXPECT_EQ(may9.year_text.view(), "1996");
  EXPECT_EQ(may9.month_name.view(), "May");
  EXPECT_EQ(may9.weekday_name.view(), "Thursday");

  TodayDate dec31 = TodayDateFromClock({1996, 12, 31, 2});
  EXPECT_EQ(dec31.month_text.view(), "12");
  EXPECT_EQ(dec31.day_text.view(), "31");
  EXPECT_EQ(dec31.month_name.view(), "December");
  EXPECT_EQ(dec31.weekday_name.view(), "Tuesday");

  TodayDate oct1 = TodayDateFromClock({2024, 10, 1, 2});
  EXPECT_EQ(oct1.month_text.view(), "10");
  EXPECT_EQ(oct1.day_text.view(), "01");
}

TEST(TodayDateFromClockTest, YearTextHasNoPaddingOrSeparators) {
  EXPECT_EQ(TodayDateFromClock({1996, 1, 1, 1}).year_text.view(), "1996");
  EXPECT_EQ(TodayDateFromClock({2024, 1, 1, 1}).year_text.view(), "2024");
  // A year of five digits shows that the text is neither cut to four nor given a thousands
  // separator.
  EXPECT_EQ(TodayDateFromClock({10000, 1, 1, 1}).year_text.view(), "10000");
}

TEST(TodayDateFromClockTest, MonthNames) {
  const char* names[12] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(TodayDateFromClock({1996, month, 15, 3}).month_name.view(), names[month - 1]) << month;
  }
}

TEST(TodayDateFromClockTest, WeekdayNamesFromTheClocksNumber) {
  const char* names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};
  for (int weekday = 0; weekday <= 6; ++weekday) {
    // The date stays the same for all seven numbers, so the name must come from the weekday passed
    // in and not be worked out from the date.
    EXPECT_EQ(TodayDateFromClock({1996, 5, 3, weekday}).weekday_name.view(), names[weekday]) << weekday;
  }
}

}  // namespace
