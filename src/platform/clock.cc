#include "platform/clock.h"

#include <time.h>

ClockReading ReadClock() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}
