/*
 * Puts planned trouble in front of another host. The overridden file and keyboard calls first go
 * through Enter, which counts the call, brings in a stop request due there, runs actions and picks
 * the code of a fault; a code of 0 lets the call go on to the wrapped host. Faults on a handle are
 * matched by path, so Open and Duplicate record one in handle_paths_, Replace renames it, and
 * Close and Discard drop it. Stop requests wait in arrived_, with stop_flag_ set, until
 * TakeStopRequest hands them out.
 */
#include "host/memory/fault_injecting_host.h"

#include <algorithm>
#include <utility>

#include "host/dos_error_code.h"
#include "host/memory/memory_host.h"

namespace {

const std::string kStdoutPath = "<stdout>";

// An empty path stays empty, which Enter takes as any path; others get the form that calls are
// matched in, so "./BDAY.TXT" finds "BDAY.TXT".
std::string CanonicalOrAny(const std::string& path) {
  return path.empty() ? path : MemoryHost::Canonical(path);
}

}  // namespace

void FaultInjectingHost::FailCall(HostCall call, int nth, int code, const std::string& path) {
  // `seen` starts at 0 here, so `nth` counts from the moment the fault is put on, not from the
  // start of the run.
  triggers_.push_back(Trigger{call, nth, CanonicalOrAny(path), code, {}, 0});
}

void FaultInjectingHost::BeforeCall(HostCall call, int nth,
                                    std::function<void(FaultInjectingHost&)> action,
                                    const std::string& path) {
  triggers_.push_back(Trigger{call, nth, CanonicalOrAny(path), 0, std::move(action), 0});
}

// A code that Enter has already picked for the call in progress stands; triggers put on after this
// start out armed.
void FaultInjectingHost::DisarmCalls() {
  // Marked, not erased: an action may run from inside the loop over them.
  for (Trigger& t : triggers_) t.disarmed = true;
}

void FaultInjectingHost::RequestStopNext(StopRequest request) {
  arrived_.push_back(request);
  stop_flag_.store(1);
}

int FaultInjectingHost::Enter(HostCall call, const std::string& path) {
  // After a crash nothing reaches the wrapped host any more.
  if (crashed_) return io_code::kDiskWriteError;
  // The total rises before the compare, so it is 1 on the first call and a `crash_before_` of 0
  // plans no crash.
  if (++total_calls_ == crash_before_) {
    crashed_ = true;
    throw MemoryRunCrashed{};
  }
  ++counts_[static_cast<std::size_t>(call)];
  if (auto request = stop_requests_.find(total_calls_); request != stop_requests_.end()) {
    RequestStopNext(request->second);
  }
  int code = 0;
  // Taken before the loop, so that a trigger added by an action does not count the call in
  // progress.
  const std::size_t put_before = triggers_.size();
  for (std::size_t i = 0; i < put_before; ++i) {
    Trigger& t = triggers_[i];
    if (t.disarmed || t.call != call || (!t.path.empty() && t.path != path)) continue;
    // With `nth` 2 the first match makes `seen` 1 and is passed over, the second fires, and the
    // third makes it 3: a trigger fires once.
    if (++t.seen != t.nth) continue;
    // The first fault put on gives the code; the loop goes on, so later triggers still count this
    // call and their actions run.
    if (t.code != 0 && code == 0) code = t.code;
    // A copy: the action may add to the triggers and move them.
    if (std::function<void(FaultInjectingHost&)> action = t.action) action(*this);
  }
  if (code != 0) fired_.push_back(FiredFault{call, path, code});
  return code;
}

HostResult FaultInjectingHost::Injected(int code) {
  // A failure is told in the words the memory host has for its code.
  return HostResult{code, code > 0 ? MemoryHost::DosCodeText(code) : std::string()};
}

// The reference points into the map and holds until the handle's entry is erased; an unknown
// handle gives a lasting empty string.
const std::string& FaultInjectingHost::HandlePath(HostHandle handle) const {
  static const std::string kNone;
  auto it = handle_paths_.find(handle);
  return it == handle_paths_.end() ? kNone : it->second;
}

void FaultInjectingHost::Renamed(const std::string& from, const std::string& to) {
  for (auto& [handle, path] : handle_paths_) {
    if (path == from) path = to;
  }
}

HostResult FaultInjectingHost::Inspect(const std::string& path, HostEntry* entry) {
  *entry = HostEntry();
  if (int code = Enter(HostCall::kInspect, MemoryHost::Canonical(path))) return Injected(code);
  return HostWrapper::Inspect(path, entry);
}

HostResult FaultInjectingHost::ListDirectory(const std::string& path,
                                             std::vector<std::string>* names) {
  names->clear();
  if (int code = Enter(HostCall::kListDirectory, MemoryHost::Canonical(path))) return Injected(code);
  return HostWrapper::ListDirectory(path, names);
}

HostResult FaultInjectingHost::Open(const std::string& path, HostOpenMode mode,
                                    HostHandle* handle) {
  *handle = kNoHandle;
  std::string canonical = MemoryHost::Canonical(path);
  if (int code = Enter(HostCall::kOpen, canonical)) return Injected(code);
  HostResult result = HostWrapper::Open(path, mode, handle);
  // The canonical path was made before the call because Enter needs it too; a failed open leaves
  // no handle to record.
  if (result.code == 0) handle_paths_[*handle] = std::move(canonical);
  return result;
}

HostResult FaultInjectingHost::Read(HostHandle handle, unsigned char* into, std::size_t count,
                                    std::size_t* got) {
  *got = 0;
  if (int code = Enter(HostCall::kRead, HandlePath(handle))) return Injected(code);
  // The caller sees a short read: with a limit of 3, a request for 10 bytes gives at most 3, and
  // the rest is left for the next read.
  if (max_read_bytes_ != 0) count = std::min(count, max_read_bytes_);
  return HostWrapper::Read(handle, into, count, got);
}

HostResult FaultInjectingHost::Write(HostHandle handle, const unsigned char* bytes,
                                     std::size_t count, std::size_t* written) {
  *written = 0;
  if (int code = Enter(HostCall::kWrite, handle == 1 ? kStdoutPath : HandlePath(handle))) {
    return Injected(code);
  }
  if (max_write_bytes_ != 0) count = std::min(count, max_write_bytes_);
  return HostWrapper::Write(handle, bytes, count, written);
}

HostResult FaultInjectingHost::Close(HostHandle handle) {
  int code = Enter(HostCall::kClose, HandlePath(handle));
  // The handle is gone whatever the close reports.
  HostResult closed = HostWrapper::Close(handle);
  // Erased after Enter, which needs the path to match faults on this close.
  handle_paths_.erase(handle);
  return code != 0 ? Injected(code) : closed;
}

HostResult FaultInjectingHost::Length(HostHandle handle, std::int64_t* bytes) {
  *bytes = 0;
  if (int code = Enter(HostCall::kLength, HandlePath(handle))) return Injected(code);
  return HostWrapper::Length(handle, bytes);
}

HostResult FaultInjectingHost::Erase(const std::string& path) {
  if (int code = Enter(HostCall::kErase, MemoryHost::Canonical(path))) return Injected(code);
  return HostWrapper::Erase(path);
}

HostResult FaultInjectingHost::Replace(const std::string& from, const std::string& to,
                                       HostHandle held) {
  std::string f = MemoryHost::Canonical(from);
  if (int code = Enter(HostCall::kReplace, f)) return Injected(code);
  HostResult result = HostWrapper::Replace(from, to, held);
  // Done after success alone: a failed replace leaves the file, and so its handles, under the old
  // name.
  if (result.code == 0) Renamed(f, MemoryHost::Canonical(to));
  return result;
}

HostResult FaultInjectingHost::Link(const std::string& from, const std::string& to) {
  if (int code = Enter(HostCall::kLink, MemoryHost::Canonical(from))) return Injected(code);
  return HostWrapper::Link(from, to);
}

HostResult FaultInjectingHost::Duplicate(HostHandle handle, HostHandle* copy) {
  *copy = kNoHandle;
  if (int code = Enter(HostCall::kDuplicate, HandlePath(handle))) return Injected(code);
  HostResult result = HostWrapper::Duplicate(handle, copy);
  if (result.code == 0) handle_paths_[*copy] = HandlePath(handle);
  return result;
}

HostResult FaultInjectingHost::Sync(HostHandle handle) {
  if (int code = Enter(HostCall::kSync, HandlePath(handle))) return Injected(code);
  return HostWrapper::Sync(handle);
}

HostResult FaultInjectingHost::SyncDirectory(const std::string& path) {
  if (int code = Enter(HostCall::kSyncDirectory, MemoryHost::Canonical(path))) return Injected(code);
  return HostWrapper::SyncDirectory(path);
}

HostResult FaultInjectingHost::RemoveStale(const std::string& path) {
  if (int code = Enter(HostCall::kRemoveStale, MemoryHost::Canonical(path))) return Injected(code);
  return HostWrapper::RemoveStale(path);
}

HostResult FaultInjectingHost::Discard(HostHandle handle, const std::string& path) {
  int code = Enter(HostCall::kDiscard, MemoryHost::Canonical(path));
  // The handle is closed whatever becomes of the file.
  HostResult result;
  if (code != 0) {
    // With a fault the file itself stays in place; just the handle is let go.
    HostWrapper::Close(handle);
    result = Injected(code);
  } else {
    result = HostWrapper::Discard(handle, path);
  }
  handle_paths_.erase(handle);
  return result;
}

int FaultInjectingHost::KeyPoll() {
  if (int code = Enter(HostCall::kKeyPoll, "")) return code;
  return HostWrapper::KeyPoll();
}

StopRequest FaultInjectingHost::TakeStopRequest() {
  // The wrapped host is asked first. When it has a request, those in `arrived_` stay there with
  // the flag still set, so a later call hands them out. This call does not go through Enter and is
  // not counted.
  StopRequest request = HostWrapper::TakeStopRequest();
  if (request.kind != StopKind::kNone || arrived_.empty()) return request;
  request = arrived_.front();
  arrived_.erase(arrived_.begin());
  if (arrived_.empty()) stop_flag_.store(0);
  return request;
}
