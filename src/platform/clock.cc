/*
 * Asks the session's host afresh on each call, caching nothing.
 */
#include "platform/clock.h"

#include "platform/session.h"

ClockReading ReadClock() { return Host().read_clock(); }
