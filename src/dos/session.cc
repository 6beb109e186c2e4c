/*
 * Chains a thread's live sessions: the constructor saves the current state and installs its own,
 * and the destructor puts the saved one back.
 */
#include "dos/session.h"

#include <cstdlib>

#include "dos/console.h"
#include "dos/session_state.h"

namespace {
// The session of this thread's run.
thread_local SessionState* t_current = nullptr;
}  // namespace

DosSession::DosSession(Host& host)
    : state_(std::make_unique<SessionState>()), outer_(t_current) {
  state_->host = &host;
  t_current = state_.get();
}

DosSession::~DosSession() {
  // Closed while this session is still the current one.
  ConsoleClose();
  t_current = outer_;
}

SessionState& CurrentSession() {
  if (t_current == nullptr) std::abort();
  return *t_current;
}
