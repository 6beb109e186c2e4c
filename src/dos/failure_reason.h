// Why the latest file operation failed: the note that the DOS file rules
// make of each failure they meet, with the host path it was on and the
// host's words for it (or the program's own), for the line an error site
// writes on standard error (failure_report.h).
//
// The note is the reason of the latest failure, with one exception: a
// failure that replaces one still pending (a rename refused because the
// erase before it failed) keeps the first one's reason, the one to fix. A
// failure recorded without a reason (SetIoResult) when nothing was pending
// clears the note, so that an older reason is never shown for a newer
// failure. Nothing here touches the pending I/O result.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

// The DOS rules refused a call on the file at `host_path` for `reason`
// without asking the host.
void NoteFailure(const std::string& host_path, HostReason reason);

// The host's call on the file at `host_path` failed with `result`.
void NoteFailure(const std::string& host_path, const HostResult& result);

// A failure the program's own rules found, in its own words: `why` of the
// file at `host_path`.
void NoteProblem(const std::string& host_path, std::string_view why);

// Forgets the note.
void ClearFailureNote();

// A failure is being recorded as the pending I/O result (SetIoResult). When
// it replaces one still pending and a reason is noted, that reason is kept
// until the result is taken; otherwise the note is forgotten.
void KeepOrForgetFailureNote(bool replaces_pending);

// The pending I/O result was taken: a kept note no longer holds back the
// reasons of later failures.
void StopKeepingFailureNote();

// The reason of the latest note alone ("No such file or directory"), for a
// message of the caller's own; "" when there is none. Forgets the note.
std::string TakeFailureReason();

// The latest note, taken: false when there is none; else the host path it
// names ("" when the file is not known) and why the operation failed.
bool TakeFailureNote(std::string* host_path, std::string* why);
