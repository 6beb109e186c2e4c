#include "dos/session.h"

#include <cstdlib>

#include "dos/console.h"
#include "dos/session_state.h"

namespace {
PlatformState* g_current = nullptr;
}  // namespace

PlatformSession::PlatformSession(const HostCalls& host)
    : state_(std::make_unique<PlatformState>()), outer_(g_current) {
  state_->host = &host;
  g_current = state_.get();
}

PlatformSession::~PlatformSession() {
  ConsoleClose();
  g_current = outer_;
}

PlatformState& Platform() {
  if (g_current == nullptr) std::abort();
  return *g_current;
}

const HostCalls& Host() { return *Platform().host; }
