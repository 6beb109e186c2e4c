// The one table from a Windows error (GetLastError) to the DOS code the
// program reports.
#pragma once

#include "host/dos_error_code.h"

// Maps the error of a failed `operation` to its DOS code. File not found
// (2), path not found (3), too many open files (4), access denied (5) and
// not the same device (17) are the DOS codes themselves; a name that exists
// already (80, 183) is access denied, as DOS gives it; a name Windows cannot
// take (invalid, too long, bad network path) is path not found; a cancelled
// call (995) is kHostInterrupted. Any other error is a read fault (100) on a
// read, a write fault (101) on a write or close; on an open, erase or
// rename a fault of the disk is a write fault and any other error access
// denied.
int DosCodeFromWindowsError(unsigned long windows_error, IoOperation operation);
