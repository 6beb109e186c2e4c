/*
 * Keeps one table of part makers for the process and one current-session pointer per thread. A new
 * session fills its slots from the table. Lookups go through the pointer and abort when the
 * session or part is absent.
 */
#include "dos/session_part.h"

#include <cstdlib>

namespace {

// The maker of each slot's part; a slot without one has no part.
constinit std::array<PartMaker, kPartSlots> g_part_makers{};

// The session of this thread's run.
thread_local SessionState* t_current = nullptr;

SessionState& CurrentSession() {
  if (t_current == nullptr) std::abort();
  return *t_current;
}

}  // namespace

std::unique_ptr<SessionState> BeginSessionState(Host& host) {
  auto state = std::make_unique<SessionState>();
  state->host = &host;
  for (std::size_t slot = 0; slot < kPartSlots; ++slot) {
    if (g_part_makers[slot] != nullptr) state->parts[slot] = g_part_makers[slot]();
  }
  return state;
}

// Destroys nothing: the parts go later, with the state that owns them.
void EndSessionParts(SessionState& state) {
  for (const std::unique_ptr<SessionPart>& part : state.parts) {
    if (part) part->End();
  }
}

SessionState* MakeCurrentSession(SessionState* state) {
  SessionState* before = t_current;
  t_current = state;
  return before;
}

// May run from another file's static initializer, since the table is constant-initialized before
// any of those.
void RegisterPartMaker(PartSlot slot, PartMaker maker) {
  g_part_makers[static_cast<std::size_t>(slot)] = maker;
}

SessionPart& CurrentPartIn(PartSlot slot) {
  SessionPart* part = CurrentSession().parts[static_cast<std::size_t>(slot)].get();
  if (part == nullptr) std::abort();
  return *part;
}

Host& SessionHost() { return *CurrentSession().host; }
