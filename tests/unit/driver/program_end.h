// Whole runs of the program on an in-memory host, ended as the program's
// main ends them (RunProgramAndExit): a break or stop ends through the host,
// which unwinds to RunOnMemoryHost (MemoryRun::ended_by_host); any other
// run gives its exit code.
//
//   MemoryRun run = RunOnMemoryHost(host, [&] {
//     return EndedAs(host, RunProgram(kEdition5xx, host, 1, argv)); });
#pragma once

#include "driver/program.h"
#include "host/host.h"

namespace unit {

inline int EndedAs(Host& host, const ProgramEnd& end) {
  if (end.stop.kind != StopKind::kNone) EndProcessAs(host, end);
  return end.exit_code;
}

}  // namespace unit
