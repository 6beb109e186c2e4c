#include "dos/failure_reason.h"

#include <string>
#include <utility>

#include "dos/session_part.h"

namespace {

// The reason of the latest failed file operation.
struct FailureNote {
  bool noted = false;
  std::string host_path;  // "" when the file is not known
  std::string why;        // the host's words, or the program's
};

struct FailureState : SessionPart {
  static constexpr PartSlot kSlot = PartSlot::kFailureNote;
  FailureNote note;
  // The note is that of a failure still pending when a later one replaced
  // it: it stays until the result is taken.
  bool kept = false;
};

const bool kFailureStateRegistered = RegisterSessionPart<FailureState>();

FailureState& State() { return CurrentPart<FailureState>(); }

// Sets the note, unless it is kept for a failure still pending.
void SetNote(std::string host_path, std::string why) {
  FailureState& state = State();
  if (state.kept) return;
  state.note = FailureNote{true, std::move(host_path), std::move(why)};
}

}  // namespace

void NoteFailure(const std::string& host_path, HostReason reason) {
  // The text is fetched now because kLastFailure means the latest host call: another host call
  // before this one could change the reason.
  SetNote(host_path, SessionHost().ReasonText(reason));
}

void NoteFailure(const std::string& host_path, const HostResult& result) {
  SetNote(host_path, result.why);
}

void NoteProblem(const std::string& host_path, std::string_view why) {
  SetNote(host_path, std::string(why));
}

void ClearFailureNote() {
  FailureState& state = State();
  state.note.noted = false;
  state.kept = false;
}

void KeepOrForgetFailureNote(bool replaces_pending) {
  // A failure that follows one still pending (a rename after the erase
  // before it failed) keeps the first one's reason: that is what to fix.
  if (replaces_pending && State().note.noted) {
    State().kept = true;
  } else {
    ClearFailureNote();
  }
}

void StopKeepingFailureNote() { State().kept = false; }

bool TakeFailureNote(std::string* host_path, std::string* why) {
  FailureNote note = std::move(State().note);
  ClearFailureNote();
  if (!note.noted) return false;
  *host_path = std::move(note.host_path);
  *why = std::move(note.why);
  return true;
}

std::string TakeFailureReason() {
  std::string host_path;
  std::string why;
  TakeFailureNote(&host_path, &why);
  return why;
}
