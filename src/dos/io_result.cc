/*
 * Holds one I/O code per session, 0 meaning none, and keeps the failure note in step.
 */
#include "dos/io_result.h"

#include "dos/failure_reason.h"
#include "dos/session_part.h"

namespace {

struct IoResultState : SessionPart {
  static constexpr PartSlot kSlot = PartSlot::kIoResult;
  int pending = 0;
};

const bool kIoResultStateRegistered = RegisterSessionPart<IoResultState>();

}  // namespace

int TakeIoResult() {
  IoResultState& state = CurrentPart<IoResultState>();
  int code = state.pending;
  state.pending = 0;
  StopKeepingFailureNote();
  return code;
}

bool IoResultPending() { return CurrentPart<IoResultState>().pending != 0; }

void SetIoResult(int code) {
  IoResultState& state = CurrentPart<IoResultState>();
  // Asked before the code is overwritten: whether the earlier failure is still pending decides its
  // note's fate.
  KeepOrForgetFailureNote(state.pending != 0);
  state.pending = code;
}
