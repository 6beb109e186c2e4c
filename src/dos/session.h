// The DOS runtime's state for one run, set up afresh by each session: the
// host the run uses, the pending I/O result, the console's line and the
// heap budget, each module's part of it defined by the module itself
// (dos/session_part.h). Nothing survives from one session to the next.
//
//   DosSession session(host);
//   ... every DOS runtime call of the run ...
//
// A session is current on the thread that made it: runs on two threads,
// each with a session on a host of its own, share nothing. Sessions nest:
// the innermost live one is the current one, and ending it makes the one
// around it current again.
#pragma once

#include <memory>

#include "host/host.h"

struct SessionState;

class DosSession {
 public:
  explicit DosSession(Host& host);
  ~DosSession();
  DosSession(const DosSession&) = delete;
  DosSession& operator=(const DosSession&) = delete;

 private:
  std::unique_ptr<SessionState> state_;
  SessionState* outer_;
};
