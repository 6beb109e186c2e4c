// The system clock: today's local date in one query.
#pragma once

struct ClockReading {
  int year;     // four digits
  int month;    // 1 to 12
  int day;      // 1 to 31
  int weekday;  // 0 to 6, 0 = Sunday
};

// Reads year, month, day and weekday at one moment, in local time, from
// the current session's host.
ClockReading ReadClock();
