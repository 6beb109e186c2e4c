// What a power cut leaves of a file tree: the memory host tells the model
// every change of a name (a file made, erased, renamed, given a second name)
// and every flush, and the model gives the tree as a disk could hold it
// after the power went at that moment.
//
// The rule is that of a POSIX file system at its weakest: a file's bytes
// reach the disk when the file is flushed (sync), a directory's names when
// the directory is flushed (sync_directory); anything else may or may not
// have reached it. Name changes that were not flushed reach the disk in the
// order they were made, so what a cut leaves of them is a first part of
// them: none, some, or all. Bytes that were not flushed are lost (a file
// that was never flushed is empty). The tree as it stood when the model
// started is all on the disk.
//
//   DurabilityModel model;
//   model.Start(tree);
//   model.Made("BDAY.TXT.new", 7); model.FileFlushed(7, bytes); ...
//   for (std::size_t kept = 0; kept <= model.UnflushedChanges(); ++kept)
//     Check(model.AfterPowerCut(live_tree, kept));
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One entry of a file tree: a directory, or a file with its bytes. Files
// that are names of one file share its `file_id`.
struct TreeEntry {
  bool directory = false;
  bool read_only = false;
  std::string bytes;
  std::uint64_t file_id = 0;

  bool operator==(const TreeEntry&) const = default;
};

// A whole tree by canonical path ("" is the root).
using FileTree = std::map<std::string, TreeEntry>;

class DurabilityModel {
 public:
  // Everything in `tree` is on the disk, and nothing has changed since; its
  // files' bytes are not needed (they may be left empty): the model is told
  // them by Keep before they change.
  void Start(const FileTree& tree);

  // A file that was on the disk when the model started is about to be
  // written, emptied or erased: `bytes` are what the disk holds of it.
  void Keep(std::uint64_t file_id, const std::string& bytes);

  // The changes of names, as the host makes them.
  void Made(const std::string& path, std::uint64_t file_id);  // a new, empty file
  void Erased(const std::string& path);
  void Renamed(const std::string& from, const std::string& to);  // replacing `to`
  void Linked(const std::string& from, const std::string& to);   // a second name

  // The flushes.
  void FileFlushed(std::uint64_t file_id, const std::string& bytes);
  void DirectoryFlushed(const std::string& path);

  // Name changes not yet flushed, oldest first.
  std::size_t UnflushedChanges() const { return pending_.size(); }

  // The tree after a power cut now, with the first `kept` unflushed name
  // changes on the disk (at most UnflushedChanges()). `live` is the tree as
  // it stands, for the bytes of the files that have not changed.
  FileTree AfterPowerCut(const FileTree& live, std::size_t kept) const;

 private:
  enum class Kind { kMade, kErased, kRenamed, kLinked };
  struct Change {
    Kind kind;
    std::string from;  // the path made or erased, or the first name
    std::string to;    // kRenamed, kLinked: the new name
    std::uint64_t file_id = 0;
  };

  static void Apply(const Change& change, FileTree& names);
  static bool Touches(const Change& change, const std::string& directory);

  FileTree on_disk_;  // the names as flushed; a file's bytes are looked up by id
  std::map<std::uint64_t, std::string> flushed_bytes_;  // by file id
  std::map<std::uint64_t, bool> started_with_;  // ids on the disk at the start: kept yet?
  std::vector<Change> pending_;
};
