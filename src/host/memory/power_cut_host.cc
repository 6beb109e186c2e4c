/*
 * Wraps calls to a memory host with reports to a durability model, which later works out the tree
 * a power cut would leave. A changing call typically notes whether the file exists and hands its
 * old bytes to the model, forwards the call, then looks at the tree again to report a name made or
 * gone. Handles map to canonical paths, since Write and Sync receive only a handle while the model
 * works by path and file id. Each override runs Start first, so the model's starting names predate
 * the change.
 */
#include "host/memory/power_cut_host.h"

FileTree PowerCutHost::AfterPowerCut(std::size_t kept) const {
  // Before the first call nothing has changed: all is on the disk.
  if (!started_) return disk_.Tree();
  return model_.AfterPowerCut(disk_.Tree(), kept);
}

void PowerCutHost::Start() {
  if (started_) return;
  // The names alone: the model is told a file's bytes before they change.
  FileTree names;
  for (const auto& [path, entry] : disk_.Entries()) {
    names[path] = TreeEntry{entry.directory, entry.read_only, {}, entry.file_id};
  }
  model_.Start(names);
  started_ = true;
}

// The pointer goes into the live tree, so bytes read through it before a forwarded call are the
// old ones and after it the new ones.
const MemoryHost::Entry* PowerCutHost::FileAt(const std::string& path) const {
  auto it = disk_.Entries().find(path);
  if (it == disk_.Entries().end() || it->second.directory) return nullptr;
  return &it->second;
}

void PowerCutHost::KeepFileAt(const std::string& path) {
  if (const MemoryHost::Entry* file = FileAt(path)) model_.Keep(file->file_id, file->bytes);
}

void PowerCutHost::MadeIfNew(const std::string& path, bool existed) {
  const MemoryHost::Entry* file = FileAt(path);
  if (!existed && file != nullptr) model_.Made(path, file->file_id);
}

void PowerCutHost::ErasedIfGone(const std::string& path, bool existed) {
  if (existed && FileAt(path) == nullptr) model_.Erased(path);
}

void PowerCutHost::Renamed(const std::string& from, const std::string& to) {
  model_.Renamed(from, to);
  // Open handles follow the file: one opened as "a.tmp" and renamed to "a" must lead a later Write
  // or Sync to "a".
  for (auto& [handle, path] : handle_paths_) {
    if (path == from) path = to;
  }
}

HostResult PowerCutHost::Open(const std::string& path, HostOpenMode mode, HostHandle* handle) {
  Start();
  std::string p = MemoryHost::Canonical(path);
  // Taken before the call, because afterwards a file just made looks the same as one that was
  // there.
  bool existed = FileAt(p) != nullptr;
  if (mode == HostOpenMode::kCreate) KeepFileAt(p);  // emptied
  HostResult result = HostWrapper::Open(path, mode, handle);
  if (result.code != 0) return result;
  MadeIfNew(p, existed);
  handle_paths_[*handle] = p;
  return result;
}

HostResult PowerCutHost::Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                               std::size_t* written) {
  Start();
  auto it = handle_paths_.find(handle);
  // A handle with no recorded path, such as a standard stream, has no file to track and is only
  // passed on.
  if (it == handle_paths_.end()) return HostWrapper::Write(handle, bytes, count, written);
  // A copy: the path outlives a change of the handles' map.
  const std::string path = it->second;
  bool existed = FileAt(path) != nullptr;
  KeepFileAt(path);
  HostResult result = HostWrapper::Write(handle, bytes, count, written);
  // A write to a file erased while open makes it again.
  if (result.code == 0) MadeIfNew(path, existed);
  return result;
}

HostResult PowerCutHost::Close(HostHandle handle) {
  Start();
  handle_paths_.erase(handle);
  return HostWrapper::Close(handle);
}

HostResult PowerCutHost::Erase(const std::string& path) {
  Start();
  std::string p = MemoryHost::Canonical(path);
  bool existed = FileAt(p) != nullptr;
  KeepFileAt(p);
  HostResult result = HostWrapper::Erase(path);
  if (result.code == 0) ErasedIfGone(p, existed);
  return result;
}

HostResult PowerCutHost::Replace(const std::string& from, const std::string& to, HostHandle held) {
  Start();
  std::string f = MemoryHost::Canonical(from);
  std::string t = MemoryHost::Canonical(to);
  // "./a" and "a" are one canonical name, so such a replace drops no file and reports no rename.
  if (f != t) KeepFileAt(t);  // the file replaced
  HostResult result = HostWrapper::Replace(from, to, held);
  if (result.code == 0 && f != t) Renamed(f, t);
  return result;
}

HostResult PowerCutHost::Link(const std::string& from, const std::string& to) {
  Start();
  HostResult result = HostWrapper::Link(from, to);
  if (result.code == 0) model_.Linked(MemoryHost::Canonical(from), MemoryHost::Canonical(to));
  return result;
}

HostResult PowerCutHost::Duplicate(HostHandle handle, HostHandle* copy) {
  Start();
  HostResult result = HostWrapper::Duplicate(handle, copy);
  auto it = handle_paths_.find(handle);
  // The copy needs its own path entry, which stays when the first handle is closed.
  if (result.code == 0 && it != handle_paths_.end()) handle_paths_[*copy] = it->second;
  return result;
}

HostResult PowerCutHost::Sync(HostHandle handle) {
  Start();
  HostResult result = HostWrapper::Sync(handle);
  auto it = handle_paths_.find(handle);
  if (result.code == 0 && it != handle_paths_.end()) {
    // A file erased while open is no longer found by its path, so its flush is not reported.
    if (const MemoryHost::Entry* file = FileAt(it->second)) {
      model_.FileFlushed(file->file_id, file->bytes);
    }
  }
  return result;
}

HostResult PowerCutHost::SyncDirectory(const std::string& path) {
  Start();
  HostResult result = HostWrapper::SyncDirectory(path);
  if (result.code == 0) model_.DirectoryFlushed(MemoryHost::Canonical(path));
  return result;
}

HostResult PowerCutHost::RemoveStale(const std::string& path) {
  Start();
  std::string p = MemoryHost::Canonical(path);
  bool existed = FileAt(p) != nullptr;
  KeepFileAt(p);
  HostResult result = HostWrapper::RemoveStale(path);
  if (result.code == 0) ErasedIfGone(p, existed);
  return result;
}

HostResult PowerCutHost::Discard(HostHandle handle, const std::string& path) {
  Start();
  std::string p = MemoryHost::Canonical(path);
  bool existed = FileAt(p) != nullptr;
  KeepFileAt(p);
  HostResult result = HostWrapper::Discard(handle, path);
  // Done whatever the result code: the tree itself shows whether the name went, even if the call
  // reports a failure.
  ErasedIfGone(p, existed);
  handle_paths_.erase(handle);
  return result;
}
