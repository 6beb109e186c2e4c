// The runtime error report: the console is closed, "Runtime error NNN at
// SSSS:OOOO." and CR LF go straight to standard output, and the run ends
// with NNN as its exit code.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "text/short_string.h"

// The place a runtime error is raised from, shown as SSSS:OOOO. Each raise
// site has its own fixed place.
struct CodePlace {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The heap budget's: where a full name store is reported from.
inline constexpr CodePlace kHeapBudgetPlace{0x0001, 0x0012};

// The runtime error number of an exhausted heap budget.
inline constexpr int kHeapOverflowError = 203;

// "Runtime error 203 at 0001:0012." (without the line end).
Text RuntimeErrorText(int code, CodePlace place);

// Closes the console and writes the report line to standard output, past
// the console; a failure of that write is ignored.
void WriteRuntimeErrorReport(int code, CodePlace place);

// The same report before the run's session exists, or when no memory is
// left to make one: the line goes straight to the host's standard output,
// with nothing allocated on the way.
void WriteRuntimeErrorReportWithoutSession(Host& host, int code, CodePlace place);
