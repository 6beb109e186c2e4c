/*
 * Passes the request to whichever host the current session has.
 */
#include "dos/clock.h"

#include "dos/session_state.h"

ClockReading ReadClock() { return SessionHost().ReadClock(); }
