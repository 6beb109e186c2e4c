/*
 * Builds the date texts from a single clock reading, so they agree even if midnight passes during
 * the run.
 */
#include "config/today_date.h"

namespace {

constexpr ShortString<9> kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

constexpr ShortString<9> kWeekdayNames[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};

// "7" becomes "07"; "12" stays as it is.
Text TwoDigits(Text number) {
  if (number.size() == 1) return "0" + number;
  return number;
}

}  // namespace

TodayDate TodayDateFromClock(const ClockReading& clock) {
  TodayDate date;
  date.month_text = FormatInt(clock.month);
  date.day_text = FormatInt(clock.day);
  date.year_text = FormatInt(clock.year);
  // Months count from 1 and weekdays from 0 for Sunday; a value outside its range leaves the name
  // unset instead of indexing past the table.
  if (clock.month >= 1 && clock.month <= 12) date.month_name = kMonthNames[clock.month - 1];
  if (clock.weekday >= 0 && clock.weekday <= 6) date.weekday_name = kWeekdayNames[clock.weekday];
  date.month_text = TwoDigits(date.month_text);
  date.day_text = TwoDigits(date.day_text);
  return date;
}

TodayDate ReadTodayDate() { return TodayDateFromClock(ReadClock()); }
