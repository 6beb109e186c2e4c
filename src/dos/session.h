// The platform's state for one run, set up afresh by each session: the host
// the run uses, the pending I/O result, the console's line, the heap budget
// and the handler of break and stop requests. Nothing survives from one
// session to the next.
//
//   PlatformSession session(SystemHost());
//   ... every platform call of the run ...
//
// Sessions nest: the innermost live one is the current one, and ending it
// makes the one around it current again.
#pragma once

#include <memory>

#include "host/host.h"

struct PlatformState;

class PlatformSession {
 public:
  explicit PlatformSession(const HostCalls& host);
  ~PlatformSession();
  PlatformSession(const PlatformSession&) = delete;
  PlatformSession& operator=(const PlatformSession&) = delete;

 private:
  std::unique_ptr<PlatformState> state_;
  PlatformState* outer_;
};

// The host of the current session.
// REQUIRES: a session is live.
const HostCalls& Host();
