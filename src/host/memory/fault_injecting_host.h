// A host that passes every call on to another one (a memory host in the
// tests and fuzzers, or any other) and can make single calls go wrong: a
// fault on the Nth call of a kind, an action run just before it, a break or
// stop request arriving there, reads and writes that take fewer bytes, and
// a crash before the Nth call of any kind. It counts the calls it passes.
//
//   MemoryHost memory;
//   FaultInjectingHost host(memory);
//   host.FailCall(HostCall::kWrite, 2, io_code::kDiskWriteError, "BDAY.TXT");
//   MemoryRun run = RunOnMemoryHost(memory, [&] {
//     return RunProgram(kEdition5xx, host, argc, argv); });
//   // host.FiredFaults(), memory.ReadFile("BDAY.TXT")
//
// Paths are matched in the memory host's canonical form
// (MemoryHost::Canonical); a call on a handle counts under the path the
// handle was opened on (following renames), a write to standard output
// under "<stdout>", the keyboard and a handle of no file under "".
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host_wrapper.h"

// The kinds of host call a fault can be put on.
enum class HostCall {
  kInspect, kListDirectory, kOpen, kRead, kWrite, kClose, kLength, kErase, kLink, kKeyPoll,
  kDuplicate, kSync, kSyncDirectory, kRemoveStale, kDiscard, kReplace,
  kEnd,  // no call: the number of kinds before it
};
inline constexpr std::size_t kHostCallKinds = static_cast<std::size_t>(HostCall::kEnd);

// A fault that a host call met: the kind of call, the path it was on and
// the code it returned.
struct FiredFault {
  HostCall call;
  std::string path;
  int code = 0;
};

class FaultInjectingHost final : public HostWrapper {
 public:
  explicit FaultInjectingHost(Host& wrapped) : HostWrapper(wrapped) {}

  // --- What goes wrong ------------------------------------------------------
  // The `nth` call (1 = the first) of `call` fails with `code` (a DOS code,
  // kHostInterrupted or kHostUnsupported) and does nothing else (a failed
  // close or discard still lets the handle go). With `path` set, only calls
  // on that path count.
  void FailCall(HostCall call, int nth, int code, const std::string& path = "");
  // `action` runs just before the `nth` call of `call` (on `path`, if set).
  // It may put further faults and actions on calls; they count from the
  // next call on.
  void BeforeCall(HostCall call, int nth, std::function<void(FaultInjectingHost&)> action,
                  const std::string& path = "");
  // Drops every fault and action put on calls so far. Safe to call from an
  // action, e.g. to keep a fault on the calls before some moment of the run.
  void DisarmCalls();
  // Every read gives at most this many bytes (0: as many as asked).
  void SetMaxReadBytes(std::size_t bytes) { max_read_bytes_ = bytes; }
  // Every write takes at most this many bytes (0: all).
  void SetMaxWriteBytes(std::size_t bytes) { max_write_bytes_ = bytes; }
  // The `nth` call of any kind (1 = the first) does not happen: the run
  // stops there as a killed process would, with MemoryRunCrashed, and every
  // call of a kind after it fails (101) and reaches nothing (so that the
  // wrapped host stays as the crash left it while the run unwinds).
  void CrashBeforeCall(int nth) { crash_before_ = nth; }
  bool Crashed() const { return crashed_; }

  // --- Break and stop requests ------------------------------------------------
  // `request` arrives just before the `nth` call of any kind, as a signal or
  // a console event arrives while the run goes on: the run notices it at
  // its next checkpoint.
  void RequestStopAt(int nth, StopRequest request) { stop_requests_[nth] = request; }
  // `request` arrives now (from an action: a stop that comes while that call
  // is made). The run watches this host's request word, which only the
  // requests made here set: one that the wrapped host notices itself
  // reaches the run along with one of these.
  void RequestStopNext(StopRequest request);

  // --- What happened ----------------------------------------------------------
  // How many calls of `call` were made so far.
  int CallCount(HostCall call) const { return counts_[static_cast<std::size_t>(call)]; }
  // How many calls of any kind were made so far.
  int TotalCalls() const { return total_calls_; }
  // The faults that calls met so far, in the order they met them.
  const std::vector<FiredFault>& FiredFaults() const { return fired_; }

  // --- The calls it changes -----------------------------------------------------
  HostResult Inspect(const std::string& path, HostEntry* entry) override;
  HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override;
  HostResult Read(HostHandle handle, unsigned char* into, std::size_t count,
                  std::size_t* got) override;
  HostResult Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* written) override;
  HostResult Close(HostHandle handle) override;
  HostResult Length(HostHandle handle, std::int64_t* bytes) override;
  HostResult Erase(const std::string& path) override;
  HostResult Replace(const std::string& from, const std::string& to, HostHandle held) override;
  HostResult Link(const std::string& from, const std::string& to) override;
  HostResult Duplicate(HostHandle handle, HostHandle* copy) override;
  HostResult Sync(HostHandle handle) override;
  HostResult SyncDirectory(const std::string& path) override;
  HostResult RemoveStale(const std::string& path) override;
  HostResult Discard(HostHandle handle, const std::string& path) override;
  int KeyPoll() override;
  StopRequest TakeStopRequest() override;
  const std::atomic<int>* StopRequestFlag() override { return &stop_flag_; }

 private:
  struct Trigger {
    HostCall call;
    int nth;
    std::string path;  // canonical; empty: any
    int code = 0;      // non-zero: the call fails with it
    std::function<void(FaultInjectingHost&)> action;
    int seen = 0;
    bool disarmed = false;
  };

  // Counts the call and runs what was put on it; the code of a fault on it,
  // or 0. What an action puts on calls counts from the next call on.
  int Enter(HostCall call, const std::string& path);
  // The result of a call that a fault put on it ended before the wrapped
  // host: `code`, with its words.
  static HostResult Injected(int code);
  const std::string& HandlePath(HostHandle handle) const;
  void Renamed(const std::string& from, const std::string& to);

  int total_calls_ = 0;
  int crash_before_ = 0;
  bool crashed_ = false;
  std::size_t max_read_bytes_ = 0;
  std::size_t max_write_bytes_ = 0;
  std::map<HostHandle, std::string> handle_paths_;  // canonical, by open handle
  std::map<int, StopRequest> stop_requests_;        // by the call they arrive before
  std::vector<StopRequest> arrived_;                // arrived, not yet taken
  std::atomic<int> stop_flag_{0};                   // set while `arrived_` holds one
  std::vector<Trigger> triggers_;
  std::array<int, kHostCallKinds> counts_{};
  std::vector<FiredFault> fired_;
};
