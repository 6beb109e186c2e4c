// A host over a memory host that keeps a durability model of its disk
// (durability_model.h): it passes every call on, tells the model each change
// of a name and each flush the calls make, and says what a power cut at any
// moment would leave of the tree.
//
//   MemoryHost memory;             // the board, before the run
//   PowerCutHost disk(memory);     // the model starts at the first call
//   FaultInjectingHost host(disk); // e.g. host.CrashBeforeCall(n)
//   ... RunProgram(edition, host, argc, argv) ...
//   for (std::size_t kept = 0; kept <= disk.UnflushedChanges(); ++kept)
//     Check(disk.AfterPowerCut(kept));
//
// The model sees what the calls through this host do; files that a test
// changes through the memory host's own setters during the run are taken
// as on the disk.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "host/host_wrapper.h"
#include "host/memory/durability_model.h"
#include "host/memory/memory_host.h"

class PowerCutHost final : public HostWrapper {
 public:
  explicit PowerCutHost(MemoryHost& disk) : HostWrapper(disk), disk_(disk) {}

  // What a power cut now would leave: with the first `kept` of the unflushed
  // name changes on the disk (at most UnflushedChanges()).
  std::size_t UnflushedChanges() const { return model_.UnflushedChanges(); }
  FileTree AfterPowerCut(std::size_t kept) const;

  HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override;
  HostResult Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* written) override;
  HostResult Close(HostHandle handle) override;
  HostResult Erase(const std::string& path) override;
  HostResult Replace(const std::string& from, const std::string& to, HostHandle held) override;
  HostResult Link(const std::string& from, const std::string& to) override;
  HostResult Duplicate(HostHandle handle, HostHandle* copy) override;
  HostResult Sync(HostHandle handle) override;
  HostResult SyncDirectory(const std::string& path) override;
  HostResult RemoveStale(const std::string& path) override;
  HostResult Discard(HostHandle handle, const std::string& path) override;

 private:
  // At the first call: the tree as it stands is all on the disk.
  void Start();
  // The file at canonical `path`, or nullptr.
  const MemoryHost::Entry* FileAt(const std::string& path) const;
  // Tells the model what the file at `path` holds before a call may change
  // or drop its bytes.
  void KeepFileAt(const std::string& path);
  // After a call that may have made the file at `path`: tells the model of
  // it when it was not there before.
  void MadeIfNew(const std::string& path, bool existed);
  // After a call that may have erased the file at `path`.
  void ErasedIfGone(const std::string& path, bool existed);
  void Renamed(const std::string& from, const std::string& to);

  MemoryHost& disk_;
  DurabilityModel model_;
  bool started_ = false;
  std::map<HostHandle, std::string> handle_paths_;  // canonical, by open handle
};
