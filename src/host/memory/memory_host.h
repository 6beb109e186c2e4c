// An in-memory host for tests and fuzzing: a file tree, standard streams, a
// keyboard, a clock and break or stop requests, all held in this object. A
// run on it touches no real file and ends by throwing MemoryRunEnded to the
// code that started it. Faults, call counts and a crash before the Nth call
// come from a FaultInjectingHost over it (fault_injecting_host.h), after
// which the tree stands as the killed process left it; what a power cut
// would leave, from a PowerCutHost over it (power_cut_host.h).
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
#include "host/memory/durability_model.h"  // FileTree

// Thrown by EndProcess and EndBySignal.
struct MemoryRunEnded {
  int exit_code = 0;      // EndProcess's code, or 128 + the signal number
  int signal_number = 0;  // EndBySignal: the signal; 0 otherwise
};

// Thrown by the host call that a crash was put before
// (FaultInjectingHost::CrashBeforeCall).
struct MemoryRunCrashed {};

// How a run on the memory host ended.
struct MemoryRun {
  int exit_code = 0;
  int signal_number = 0;   // the run ended by this stop signal
  bool ended_by_host = false;  // through EndProcess or EndBySignal
  bool crashed = false;        // at the call FaultInjectingHost::CrashBeforeCall named
};

class MemoryHost final : public Host {
 public:
  MemoryHost();

  // --- The host calls, on this object's tree, streams and clock -----------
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
  bool MayCreateIn(const std::string& directory) override;
  bool MayReplace(const std::string& path) override;
  HostHandle StandardStream(HostStream stream) override;
  std::string ReasonText(HostReason reason) override;
  std::string FullPath(const std::string& path) override;
  bool OutputIsTerminal() override;
  bool KeyboardIsTerminal() override;
  int KeyPoll() override;
  void DiscardTypedInput() override;
  void ConsoleStart() override;
  void ConsoleRestore() override;
  // Kept for the tests (ErasedOnCrash): the memory host has no crash of its
  // own that would act on it.
  void EraseOnCrash(const std::string& path) override;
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
  // A file or a directory gets the read-only attribute, or loses it. A
  // read-only directory takes no new entry and gives up none, as one
  // without write permission for the running account.
  void SetReadOnly(const std::string& path, bool read_only);
  // The running account may not open the file at `path` for reading or
  // writing (a file only another account may read): access denied.
  void SetUnreadable(const std::string& path, bool unreadable);
  // The entry at `path` belongs to another account; in a folder with the
  // sticky bit (SetStickyFolder) the running account may then not rename,
  // replace or erase it: access denied, as the real hosts' EPERM.
  void SetOwnedByAnotherAccount(const std::string& path, bool others);
  void SetStickyFolder(const std::string& path, bool sticky);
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
  // the input is finished. A key becomes visible to KeyPoll only from its
  // `from_poll`th poll on (1 = the first).
  void SetStandardInput(const std::string& bytes, int from_poll = 1);
  // Times the typed input was discarded.
  int DiscardCount() const { return discards_; }

  // --- Clock and requests --------------------------------------------------
  void SetClock(ClockReading clock) { clock_ = clock; }
  // Each MonotonicNs call moves the clock on by this much (default 1 ms).
  void SetTickNs(std::int64_t tick_ns) { tick_ns_ = tick_ns; }
  // MonotonicNs gives what `clock` returns instead (it must never go back),
  // e.g. a time that a test moves on with the work done.
  void SetMonotonicClock(std::function<std::int64_t()> clock) { monotonic_clock_ = std::move(clock); }
  // `request` arrives now, as a signal or a console event arrives while the
  // run goes on: the next TakeStopRequest gives it.
  void RequestStopNext(StopRequest request);
  // How many times TakeStopRequest was called so far.
  int StopRequestChecks() const { return stop_calls_; }
  // The file a caught crash would erase now (EraseOnCrash); "" for none.
  const std::string& ErasedOnCrash() const { return erase_on_crash_; }
  // The path in the canonical form the tree keys by.
  static std::string Canonical(const std::string& path);
  // The words of a small DOS for its codes ("access denied").
  static std::string DosCodeText(int code);

 private:
  struct OpenFile {
    std::string path;
    HostOpenMode mode = HostOpenMode::kRead;
    std::int64_t position = 0;
    Entry* entry = nullptr;         // the entry of `path`, while erasures_seen == erasures_
    std::uint64_t erasures_seen = 0;
    bool holds = false;             // made with kCreateNew, or a duplicate of such a handle
  };

  static std::string Parent(const std::string& canonical);
  // A call fails with `code`, in the words of a small DOS.
  static HostResult Failed(int code);
  static bool IsStandard(HostHandle handle);
  // A new, empty file at canonical `p`.
  Entry& Make(const std::string& p);
  // Drops the entry (a file) at `it`.
  void Drop(std::map<std::string, Entry>::iterator it);
  // True when the folder that would hold canonical `p` exists.
  bool ParentIsDirectory(const std::string& p) const;
  // True when the folder that holds canonical `p` is read-only: as for an
  // account without write permission there, no entry is made, renamed or
  // erased in it.
  bool FolderIsReadOnly(const std::string& p) const;
  // Gives the entry at `source` (canonical `from`) the name canonical `to`,
  // in place of any entry there; open handles follow it.
  void MoveEntry(std::map<std::string, Entry>::iterator source, const std::string& from,
                 const std::string& to);
  // True when a live run holds the file at canonical `p`: this one through
  // an open handle, or another one.
  bool IsHeld(const std::string& p) const;
  // The entry an open file stands for (see the definition).
  Entry* OpenEntry(OpenFile& open, bool create);
  // False when a "." or ".." component of `path` stands after a name that
  // is no directory.
  bool WayExists(const std::string& path) const;
  // True when canonical `p` is another account's entry in a folder with the
  // sticky bit: it keeps its name.
  bool KeepsItsName(const std::string& p) const;

  std::map<std::string, Entry> entries_;  // "" is the root directory
  std::string erase_on_crash_;
  std::uint64_t erasures_ = 0;            // entries erased so far
  std::uint64_t next_file_id_ = 1;
  std::map<std::string, bool> held_by_other_;  // paths another run holds
  std::map<std::string, bool> unreadable_;     // files the account may not open
  std::map<std::string, bool> others_;         // entries of another account
  std::map<std::string, bool> sticky_;         // folders with the sticky bit
  std::map<HostHandle, OpenFile> open_;
  HostHandle next_handle_ = 100;
  std::string stdout_bytes_;
  std::string stderr_bytes_;
  std::string stdin_bytes_;
  std::size_t stdin_next_ = 0;
  int key_from_poll_ = 1;
  int polls_ = 0;
  bool output_terminal_ = false;
  bool keyboard_terminal_ = false;
  int discards_ = 0;
  ClockReading clock_{1996, 5, 3, 5};
  std::int64_t now_ns_ = 0;
  std::int64_t tick_ns_ = 1'000'000;
  std::function<std::int64_t()> monotonic_clock_;
  int stop_calls_ = 0;
  std::vector<StopRequest> arrived_;          // arrived, not yet taken
  std::atomic<int> stop_flag_{0};             // set while `arrived_` holds one
};

// Runs `body` (which starts a run on `host`, e.g. RunProgram) and gives how
// it ended: its return value, or the end the host was asked for.
MemoryRun RunOnMemoryHost(MemoryHost& host, const std::function<int()>& body);
