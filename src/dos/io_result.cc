#include "dos/io_result.h"

#include "dos/failure_reason.h"
#include "dos/session_state.h"

int TakeIoResult() {
  SessionState& state = CurrentSession();
  int code = state.pending_io_result;
  state.pending_io_result = 0;
  state.failure_note_kept = false;
  return code;
}

bool IoResultPending() { return CurrentSession().pending_io_result != 0; }

void SetIoResult(int code) {
  SessionState& state = CurrentSession();
  // A failure that follows one still pending (a rename after the erase
  // before it failed) keeps the first one's reason: that is what to fix.
  if (state.pending_io_result != 0 && state.failure_note.noted) {
    state.failure_note_kept = true;
  } else {
    ClearFailureNote();
  }
  state.pending_io_result = code;
}
