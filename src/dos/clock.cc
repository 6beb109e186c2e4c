#include "dos/clock.h"

#include "dos/session.h"

ClockReading ReadClock() { return Host().read_clock(); }
