// How a step of the run ended. A step that finds a failure writes its own
// console lines and returns an outcome that says what happened and which
// exit code the run ends with; the driver alone ends the run.
#pragma once

#include "dos/runtime_error.h"

enum class RunEnd {
  kNone,          // the step went through: the run goes on
  kEnded,         // the step wrote why the run ends; the run ends with the exit code
  kKeyWaiting,    // the scan found a key waiting: the run is to be aborted
                  // (nothing written yet)
  kRuntimeError,  // the runtime error report is still to be written
};

struct Outcome {
  RunEnd end = RunEnd::kNone;
  int exit_code = 0;
  CodePlace place{};  // kRuntimeError: where it was raised

  // True when the run goes on with its next step.
  bool GoesOn() const { return end == RunEnd::kNone; }
};

// The step went through.
inline constexpr Outcome GoOn() { return Outcome{}; }

// The run ends: the step has written its message; exit code 1 unless given.
inline constexpr Outcome EndRun(int exit_code = 1) {
  return Outcome{RunEnd::kEnded, exit_code, CodePlace{}};
}

// The scan found a key waiting: the run is aborted (exit code 1).
inline constexpr Outcome KeyWaiting() { return Outcome{RunEnd::kKeyWaiting, 1, CodePlace{}}; }

// The run ends with the runtime error report for `code` raised at `place`.
inline constexpr Outcome RuntimeError(int code, CodePlace place) {
  return Outcome{RunEnd::kRuntimeError, code, place};
}
