// A whole run ended as the program's main ends it (RunProgramAndExit): a
// break or stop ends through the memory host, which unwinds to
// RunOnMemoryHost (MemoryRun::ended_by_host); any other run gives its exit
// code.
#pragma once

#include "driver/program.h"
#include "host/host.h"

inline int EndedAs(Host& host, const ProgramEnd& end) {
  if (end.stop.kind != StopKind::kNone) EndProcessAs(host, end);
  return end.exit_code;
}
