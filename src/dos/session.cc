/*
 * Ties a session to an object's lifetime; parts end before the outer session returns.
 */
#include "dos/session.h"

#include "dos/session_part.h"

DosSession::DosSession(Host& host)
    : state_(BeginSessionState(host)), outer_(MakeCurrentSession(state_.get())) {}

DosSession::~DosSession() {
  EndSessionParts(*state_);
  MakeCurrentSession(outer_);
}
