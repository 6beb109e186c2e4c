// The pieces of a session's state, for the DOS runtime's own files only:
// nothing above the DOS runtime reaches the host or a module's state.
//
// Each module that keeps state for a run defines it in its own file, as a
// SessionPart with a slot of its own, and registers it once:
//
//   struct HeapState : SessionPart {
//     static constexpr PartSlot kSlot = PartSlot::kHeap;
//     ... the budget's chunks and free lists ...
//   };
//   const bool kHeapStateRegistered = RegisterSessionPart<HeapState>();
//   ... HeapState& heap = CurrentPart<HeapState>(); ...
//
// Every session makes a fresh part of each registered module when it
// begins. When it ends, each part's End() runs in slot order while every
// part still stands, and then the parts are destroyed. The session holds
// the parts without knowing what is in them.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "host/host.h"

class SessionPart {
 public:
  virtual ~SessionPart() = default;

  // The session ends: what the part still owes the run is done here (the
  // console sends what is pending and gives the terminal back). The other
  // parts still stand and may be used.
  virtual void End() {}
};

// The slots, in the order in which their parts end: the console first, as
// its end writes and may leave an I/O result and a failure note. kHeap is
// the last.
enum class PartSlot : std::size_t { kConsole, kIoResult, kFailureNote, kFailureReport, kHeap };
inline constexpr std::size_t kPartSlots = static_cast<std::size_t>(PartSlot::kHeap) + 1;

using PartMaker = std::unique_ptr<SessionPart> (*)();

// The host of one session and its parts, held by its DosSession.
struct SessionState {
  Host* host = nullptr;
  std::array<std::unique_ptr<SessionPart>, kPartSlots> parts;
};

// A session on `host`, with a fresh part of each registered module.
std::unique_ptr<SessionState> BeginSessionState(Host& host);

// Ends each part of `state` in slot order (SessionPart::End), while every
// part still stands.
void EndSessionParts(SessionState& state);

// Makes `state` this thread's current session (nullptr: none) and returns
// the one that was current before.
SessionState* MakeCurrentSession(SessionState* state);

// Makes `maker` the maker of `slot`'s part for every session begun from
// now on. Called once per slot, before the first session begins.
void RegisterPartMaker(PartSlot slot, PartMaker maker);

template <class Part>
bool RegisterSessionPart() {
  RegisterPartMaker(Part::kSlot, []() -> std::unique_ptr<SessionPart> {
    return std::make_unique<Part>();
  });
  return true;
}

// The current session's part in `slot`.
// REQUIRES: a session is live on this thread, and the slot's part is
// registered.
SessionPart& CurrentPartIn(PartSlot slot);

template <class Part>
Part& CurrentPart() {
  return static_cast<Part&>(CurrentPartIn(Part::kSlot));
}

// The host the current session runs on.
// REQUIRES: a session is live on this thread.
Host& SessionHost();
