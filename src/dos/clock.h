// The system clock: today's local date in one query.
#pragma once

#include "host/clock_reading.h"

// Reads year, month, day and weekday at one moment, in local time, from
// the current session's host.
ClockReading ReadClock();
