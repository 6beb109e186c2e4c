/*
 * Tracks names and bytes separately: name changes queue in pending_ until a directory flush
 * applies them to on_disk_, while bytes are stored by file id in flushed_bytes_. AfterPowerCut
 * joins the two by replaying the front of the queue on a copy of on_disk_ and then filling in each
 * file's bytes. Start comes first, as it empties all state.
 */
#include "host/memory/durability_model.h"

#include <algorithm>

namespace {

// "A/B.TXT" gives "A"; a path without a slash gives "", the root.
std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void DurabilityModel::Start(const FileTree& tree) {
  on_disk_.clear();
  flushed_bytes_.clear();
  started_with_.clear();
  pending_.clear();
  for (const auto& [path, entry] : tree) {
    TreeEntry name = entry;
    name.bytes.clear();
    on_disk_[path] = name;
    // False means not kept yet: AfterPowerCut may still take this file's bytes from the live tree.
    if (!entry.directory) started_with_[entry.file_id] = false;
  }
}

void DurabilityModel::Keep(std::uint64_t file_id, const std::string& bytes) {
  auto it = started_with_.find(file_id);
  // Just the first Keep of a starting file counts; at a later one the bytes could already hold
  // unflushed writes.
  if (it == started_with_.end() || it->second) return;
  it->second = true;
  flushed_bytes_[file_id] = bytes;
}

void DurabilityModel::Made(const std::string& path, std::uint64_t file_id) {
  pending_.push_back(Change{Kind::kMade, path, {}, file_id});
}

void DurabilityModel::Erased(const std::string& path) {
  pending_.push_back(Change{Kind::kErased, path, {}, 0});
}

void DurabilityModel::Renamed(const std::string& from, const std::string& to) {
  pending_.push_back(Change{Kind::kRenamed, from, to, 0});
}

void DurabilityModel::Linked(const std::string& from, const std::string& to) {
  pending_.push_back(Change{Kind::kLinked, from, to, 0});
}

void DurabilityModel::FileFlushed(std::uint64_t file_id, const std::string& bytes) {
  flushed_bytes_[file_id] = bytes;
}

void DurabilityModel::DirectoryFlushed(const std::string& path) {
  // The directory's own changes reach the disk, in the order they were
  // made; those of other directories stay pending.
  std::vector<Change> still_pending;
  for (const Change& change : pending_) {
    if (Touches(change, path)) {
      Apply(change, on_disk_);
    } else {
      still_pending.push_back(change);
    }
  }
  pending_ = std::move(still_pending);
}

FileTree DurabilityModel::AfterPowerCut(const FileTree& live, std::size_t kept) const {
  // The bytes of files that were on the disk at the start and have not
  // changed are those of the live tree.
  std::map<std::uint64_t, const std::string*> unchanged;
  for (const auto& [path, entry] : live) {
    auto it = started_with_.find(entry.file_id);
    if (!entry.directory && it != started_with_.end() && !it->second) {
      unchanged[entry.file_id] = &entry.bytes;
    }
  }
  // Working on a copy leaves the model unchanged, so one moment can be tried with each value of
  // `kept`.
  FileTree tree = on_disk_;
  kept = std::min(kept, pending_.size());
  for (std::size_t i = 0; i < kept; ++i) Apply(pending_[i], tree);
  for (auto& [path, entry] : tree) {
    if (entry.directory) continue;
    auto flushed = flushed_bytes_.find(entry.file_id);
    auto same = unchanged.find(entry.file_id);
    // Stored bytes win over live ones: a file flushed as "AB" and then grown to "ABC" comes back
    // as "AB".
    if (flushed != flushed_bytes_.end()) {
      entry.bytes = flushed->second;
    } else if (same != unchanged.end()) {
      entry.bytes = *same->second;
    } else {
      entry.bytes.clear();  // never flushed: lost
    }
  }
  return tree;
}

void DurabilityModel::Apply(const Change& change, FileTree& names) {
  switch (change.kind) {
    case Kind::kMade:
      names[change.from] = TreeEntry{false, false, {}, change.file_id};
      break;
    case Kind::kErased:
      names.erase(change.from);
      break;
    case Kind::kRenamed: {
      auto source = names.find(change.from);
      if (source == names.end()) break;
      // Copied first, because the erase invalidates `source`.
      TreeEntry moved = source->second;
      names.erase(source);
      names[change.to] = moved;
      break;
    }
    case Kind::kLinked: {
      auto source = names.find(change.from);
      if (source != names.end()) names[change.to] = source->second;
      break;
    }
  }
}

bool DurabilityModel::Touches(const Change& change, const std::string& directory) {
  if (Parent(change.from) == directory) return true;
  // Made and erased changes have an empty `to`, whose parent would also be "". Without the test,
  // erasing "A/X" would count as a change in the root.
  return !change.to.empty() && Parent(change.to) == directory;
}
