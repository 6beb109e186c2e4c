// One reading of the system clock: today's local date.
#pragma once

struct ClockReading {
  int year;     // four digits
  int month;    // 1 to 12
  int day;      // 1 to 31
  int weekday;  // 0 to 6, 0 = Sunday
};
