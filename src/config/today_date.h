// Today's date as the five texts the run uses, read from the clock once.
#pragma once

#include "dos/clock.h"
#include "text/short_string.h"

struct TodayDate {
  Text month_text;    // "01" to "12"
  Text day_text;      // "01" to "31"
  Text year_text;     // "1996"
  Text month_name;    // "January" ...
  Text weekday_name;  // "Sunday" ...
};

// The texts for one clock reading.
TodayDate TodayDateFromClock(const ClockReading& clock);

// Queries the clock of the current session's host once.
TodayDate ReadTodayDate();
