/*
 * One pending code lives in the platform state: setting overwrites it, and taking returns it and
 * leaves 0.
 */
#include "platform/io_result.h"

#include "platform/failure_reason.h"
#include "platform/platform_state.h"

int TakeIoResult() {
  int& pending = Platform().pending_io_result;
  int code = pending;
  pending = 0;
  return code;
}

bool IoResultPending() { return Platform().pending_io_result != 0; }

void SetIoResult(int code) {
  Platform().pending_io_result = code;
  ClearFailureNote();
}
