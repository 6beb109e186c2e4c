// The run's one pending I/O result. A failing file or console operation
// leaves its DOS error code here; it stays until it is taken. While a code is
// pending, text reads and writes (the console's included) do nothing and a
// read yields an empty text; opens and closes still run, and a failure of
// theirs replaces the pending code.
#pragma once

#include "host/dos_error_code.h"

// Returns the pending code (0 when nothing failed) and clears it.
int TakeIoResult();

// True while a code is pending.
bool IoResultPending();

// Records `code` as the pending result, replacing any earlier one. The
// reason noted for an earlier failure is forgotten, unless that failure is
// still pending: the DOS file rules note the new one after this call
// (failure_reason.h).
// REQUIRES: code != 0.
void SetIoResult(int code);
