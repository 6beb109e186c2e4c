// An in-memory host for tests and fuzzing: a file tree, standard streams, a
// keyboard, a clock and break or stop requests, all held in this object, and
// faults injected on the Nth call of a kind. A run on it touches no real
// file and ends by throwing MemoryRunEnded to the code that started it. A
// run can be made to crash before its Nth host call: the tree then stands
// as the killed process left it, and the host's durability model
// (durability_model.h) tells what a power cut at that moment would leave.
//
//   MemoryHost host;
//   host.WriteFile("candles.cfg", config);
//   host.WriteFile("bbs/mwork/users.dat", users);
//   MemoryRun run = RunOnMemoryHost(host, [&] {
//     return RunProgram(kEdition5xx, host, argc, argv); });
//   // run.exit_code, host.StandardOutputBytes(), host.ReadFile("BDAY.TXT")
//
// Paths are host paths ('/' between components); "." components are
// dropped and a leading '/' is ignored, so "a/./b", "/a/b" and "a/b" name
// one entry. Each MemoryHost is a machine of its own: several may live side
// by side, and runs on two of them share nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/memory/durability_model.h"

// The kinds of host call a fault can be put on (kRename is rename_no_replace).
enum class HostCall {
  kInspect, kListDirectory, kOpen, kRead, kWrite, kClose, kLength, kErase, kRename, kLink,
  kKeyPoll, kKeyRead, kDuplicate, kSync, kSyncDirectory, kRemoveStale, kDiscard, kReplace,
};
// How many kinds HostCall has.
inline constexpr std::size_t kHostCallKinds = 18;

// Thrown by end_process and end_by_signal.
struct MemoryRunEnded {
  int exit_code = 0;      // end_process's code, or 128 + the signal number
  int signal_number = 0;  // end_by_signal: the signal; 0 otherwise
};

// Thrown by the host call that a crash was put before (CrashBeforeCall).
struct MemoryRunCrashed {};

// A fault that a host call met: the kind of call, the path it was on
// (canonical; "<stdout>" for a write to standard output, "" for the keyboard
// and for a handle that is no open file) and the code it returned.
struct FiredFault {
  HostCall call;
  std::string path;
  int code = 0;
};

// How a run on the memory host ended.
struct MemoryRun {
  int exit_code = 0;
  int signal_number = 0;   // the run ended by this stop signal
  bool ended_by_host = false;  // through end_process or end_by_signal
  bool crashed = false;        // at the call CrashBeforeCall named
};

class MemoryHost final : public Host {
 public:
  MemoryHost();

  // --- The host calls, on this object's tree, streams and clock -----------
  int Inspect(const std::string& path, HostEntry* entry) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override;
  int Read(HostHandle handle, unsigned char* into, std::size_t count, std::size_t* got) override;
  int Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
            std::size_t* written) override;
  int Close(HostHandle handle) override;
  int Length(HostHandle handle, std::int64_t* bytes) override;
  int Erase(const std::string& path) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to, HostHandle held) override;
  int Link(const std::string& from, const std::string& to) override;
  int Duplicate(HostHandle handle, HostHandle* copy) override;
  int Sync(HostHandle handle) override;
  int SyncDirectory(const std::string& path) override;
  int RemoveStale(const std::string& path) override;
  int Discard(HostHandle handle, const std::string& path) override;
  bool MayCreateIn(const std::string& directory) override;
  HostHandle StandardStream(HostStream stream) override;
  std::string ReasonText(HostReason reason) override;
  std::string FullPath(const std::string& path) override;
  bool OutputIsTerminal() override;
  bool KeyboardIsTerminal() override;
  int KeyPoll() override;
  int KeyRead() override;
  void DiscardTypedInput() override;
  void ConsoleStart() override;
  void ConsoleRestore() override;
  StopRequest TakeStopRequest() override;
  const std::atomic<int>* StopRequestFlag() override;
  ClockReading ReadClock() override;
  std::int64_t MonotonicNs() override;
  std::vector<std::string> Arguments(int argc, const char* const* argv) override;
  void PrepareStandardStreams() override;
  void EndProcess(int exit_code) override;
  void EndBySignal(int signal_number) override;

  // --- The file tree -------------------------------------------------------
  void MakeDirectory(const std::string& path);  // parents too
  // Parents too. The bytes are taken by value: a large file can be moved in.
  void WriteFile(const std::string& path, std::string bytes);
  void SetReadOnly(const std::string& path, bool read_only);
  void Remove(const std::string& path);  // a file, or a directory and all in it
  bool Exists(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  // The file's bytes; nullopt when there is no such file.
  std::optional<std::string> ReadFile(const std::string& path) const;
  // The same without a copy: the bytes as the tree holds them, or nullptr;
  // valid until the tree next changes.
  const std::string* FileBytes(const std::string& path) const;
  // Every file's path and bytes, in path order.
  std::map<std::string, std::string> Files() const;
  // Every file's path, in path order.
  std::vector<std::string> FilePaths() const;
  // The whole tree, directories included.
  FileTree Tree() const;
  // Makes the tree `tree` (as Tree() gave it), in place of all there is.
  void LoadTree(const FileTree& tree);
  // Files currently open (not counting the standard streams).
  int OpenHandles() const;
  // Marks `path` as held by another live run of the program, or no longer.
  void SetHeldByAnotherRun(const std::string& path, bool held);

  // An entry of the tree: a directory, or a file and its bytes.
  struct Entry {
    bool directory = false;
    bool read_only = false;
    std::string bytes;
    std::uint64_t file_id = 0;  // the same for the names of one file
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // Every entry, directories and attributes included, by canonical path
  // ("" is the root): to show that a run changed nothing.
  const std::map<std::string, Entry>& Entries() const { return entries_; }

  // --- Standard streams and the keyboard ----------------------------------
  const std::string& StandardOutputBytes() const { return stdout_bytes_; }
  const std::string& StandardErrorBytes() const { return stderr_bytes_; }
  void SetOutputIsTerminal(bool terminal) { output_terminal_ = terminal; }
  void SetKeyboardIsTerminal(bool terminal) { keyboard_terminal_ = terminal; }
  // Bytes that standard input gives, as keys and as a text file; after them
  // the input is finished. A key becomes visible to key_poll only from its
  // `from_poll`th poll on (1 = the first).
  void SetStandardInput(const std::string& bytes, int from_poll = 1);
  // Standard output takes at most this many bytes a write (0: all).
  void SetMaxWriteBytes(std::size_t bytes) { max_write_bytes_ = bytes; }
  // Every read gives at most this many bytes (0: as many as asked).
  void SetMaxReadBytes(std::size_t bytes) { max_read_bytes_ = bytes; }
  // Times the typed input was discarded.
  int DiscardCount() const { return discards_; }

  // --- Clock, requests and faults -----------------------------------------
  void SetClock(ClockReading clock) { clock_ = clock; }
  // Each monotonic_ns call moves the clock on by this much (default 1 ms).
  void SetTickNs(std::int64_t tick_ns) { tick_ns_ = tick_ns; }
  // monotonic_ns gives what `clock` returns instead (it must never go back),
  // e.g. a time that a test moves on with the work done.
  void SetMonotonicClock(std::function<std::int64_t()> clock) { monotonic_clock_ = std::move(clock); }
  // `request` arrives just before the `nth` call (1 = the first) of any kind
  // that HostCall names, as a signal or a console event arrives while the
  // run goes on: the run notices it at its next checkpoint.
  void RequestStopAt(int nth, StopRequest request);
  // `request` arrives now: from an action on a call (BeforeCall), a stop
  // that comes while that call is made. The next take_stop_request gives it.
  void RequestStopNext(StopRequest request);
  // How many times take_stop_request was called so far.
  int StopRequestChecks() const { return stop_calls_; }
  // The `nth` call (1 = the first) of `call` fails with `code` (a DOS code,
  // kHostInterrupted or kHostUnsupported) and does nothing else. With
  // `path` set, only calls on that path (or a handle opened on it) count;
  // writes to standard output count under the path "<stdout>".
  void FailCall(HostCall call, int nth, int code, const std::string& path = "");
  // `action` runs just before the `nth` call of `call` (on `path`, if set).
  // It may put further faults and actions on calls; they count from the
  // next call on.
  void BeforeCall(HostCall call, int nth, std::function<void(MemoryHost&)> action,
                  const std::string& path = "");
  // Drops every fault and action put on calls so far. Safe to call from an
  // action, e.g. to keep a fault on the calls before some moment of the run.
  void DisarmCalls();
  // How many calls of `call` were made so far.
  int CallCount(HostCall call) const;
  // How many calls of any kind were made so far.
  int TotalCalls() const { return total_calls_; }
  // The `nth` call of any kind (1 = the first) does not happen: the run
  // stops there as a killed process would, with MemoryRunCrashed, and every
  // call after it fails and changes nothing (so that the tree stays as the
  // crash left it while the run unwinds).
  void CrashBeforeCall(int nth) { crash_before_ = nth; }
  bool Crashed() const { return crashed_; }
  // What a power cut now would leave: with the first `kept` of the
  // unflushed name changes on the disk (see durability_model.h).
  std::size_t UnflushedChanges() const { return durability_.UnflushedChanges(); }
  FileTree AfterPowerCut(std::size_t kept) const;
  // The faults that calls met so far, in the order they met them: one entry
  // per failed call, with the code the call returned.
  const std::vector<FiredFault>& FiredFaults() const { return fired_; }

  // The path in the canonical form the tree keys by.
  static std::string Canonical(const std::string& path);

 private:

  struct OpenFile {
    std::string path;
    HostOpenMode mode = HostOpenMode::kRead;
    std::int64_t position = 0;
    Entry* entry = nullptr;         // the entry of `path`, while erasures_seen == erasures_
    std::uint64_t erasures_seen = 0;
    bool holds = false;             // made with kCreateNew, or a duplicate of such a handle
  };
  struct Trigger {
    HostCall call;
    int nth;
    std::string path;  // canonical; empty: any
    int code = 0;      // non-zero: the call fails with it
    std::function<void(MemoryHost&)> action;
    int seen = 0;
    bool disarmed = false;
  };

  static std::string Parent(const std::string& canonical);
  // Counts the call and runs what was put on it; the code of a fault on it,
  // or 0. What an action puts on calls counts from the next call on.
  int Enter(HostCall call, const std::string& path);
  // A call fails with `code`: kept for its reason text.
  int Failed(int code);
  const std::string& HandlePath(HostHandle handle) const;
  static bool IsStandard(HostHandle handle);
  // Tells the durability model what a file held before the host changes or
  // drops its bytes.
  void Keep(const Entry& entry);
  // A new, empty file at canonical `p`.
  Entry& Make(const std::string& p);
  // Drops the entry (a file) at `it`.
  void Drop(std::map<std::string, Entry>::iterator it);
  // True when a live run holds the file at canonical `p`: this one through
  // an open handle, or another one.
  bool IsHeld(const std::string& p) const;
  // The entry an open file stands for (see the definition).
  Entry* OpenEntry(OpenFile& open, bool create);
  // False when a "." or ".." component of `path` stands after a name that
  // is no directory.
  bool WayExists(const std::string& path) const;
  // The words of a small DOS for its codes.
  static std::string CodeText(int code);

  std::map<std::string, Entry> entries_;  // "" is the root directory
  std::uint64_t erasures_ = 0;            // entries erased so far
  std::uint64_t next_file_id_ = 1;
  std::map<std::string, bool> held_by_other_;  // paths another run holds
  DurabilityModel durability_;
  bool durability_started_ = false;  // at the first host call
  int total_calls_ = 0;
  int crash_before_ = 0;
  bool crashed_ = false;
  std::map<HostHandle, OpenFile> open_;
  HostHandle next_handle_ = 100;
  std::string stdout_bytes_;
  std::string stderr_bytes_;
  int last_failure_ = 0;  // the code the last failed call returned
  std::string stdin_bytes_;
  std::size_t stdin_next_ = 0;
  int key_from_poll_ = 1;
  int polls_ = 0;
  bool output_terminal_ = false;
  bool keyboard_terminal_ = false;
  std::size_t max_write_bytes_ = 0;
  std::size_t max_read_bytes_ = 0;
  int discards_ = 0;
  ClockReading clock_{1996, 5, 3, 5};
  std::int64_t now_ns_ = 0;
  std::int64_t tick_ns_ = 1'000'000;
  std::function<std::int64_t()> monotonic_clock_;
  int stop_calls_ = 0;
  int calls_ = 0;                            // calls of every HostCall kind so far
  std::map<int, StopRequest> stop_requests_;  // by the call they arrive before
  std::vector<StopRequest> arrived_;          // arrived, not yet taken
  std::atomic<int> stop_flag_{0};             // set while `arrived_` holds one
  std::vector<Trigger> triggers_;
  std::array<int, kHostCallKinds> counts_{};
  std::vector<FiredFault> fired_;
};

// Runs `body` (which starts a run on `host`, e.g. RunProgram) and gives how
// it ended: its return value, or the end the host was asked for.
MemoryRun RunOnMemoryHost(MemoryHost& host, const std::function<int()>& body);
