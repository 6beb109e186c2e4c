/*
 * Passes each query straight to the session's host, caching no reading.
 */
#include "dos/clock.h"

#include "dos/session_part.h"

ClockReading ReadClock() { return SessionHost().ReadClock(); }
