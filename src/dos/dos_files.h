// The file rules of DOS that every kind of file shares: opening an existing
// file by its DOS name, erasing another spelling of a name, and the
// existence test. Every failure leaves its DOS code in the pending I/O result
// (io_result.h); nothing here stops the program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "dos/dos_path.h"
#include "host/host.h"
#include "text/short_string.h"

// A file the program opened: the host's handle on it, and the host path a
// failure on it names (the path it was opened on, or the file it stands
// for: a new version written aside names the file it is to replace).
struct HostFile {
  HostHandle handle = kNoHandle;
  std::string path;
};

// Opens the existing file `name` (a DOS name) with `mode` (kRead or
// kReadWrite). A directory, or a read-only file opened for writing, is
// refused with code 5. Gives kNoHandle, with the code set, on failure.
// `*resolved`, when given, gets the name as it was resolved.
HostFile OpenExistingFile(const Text& name, HostOpenMode mode, HostPath* resolved = nullptr);

// Opens the file at `path`, a name resolved and found to be a file that may
// be opened with `mode`, as OpenExistingFile opens it once it has looked.
HostFile OpenResolvedFile(const HostPath& path, HostOpenMode mode);

// Closes a file the program opened; a failure leaves its code.
void CloseHostFile(const HostFile& file);

// Closes a handle the program opened, unless it is kNoHandle, without a
// word: for a file that is given up, whose failures change nothing.
void GiveUpHostHandle(HostHandle handle);

// Holds a file the program opened, and gives it up (GiveUpHostHandle) when
// it goes out of scope still open: a read that a stop unwinds leaves no
// file open.
class HostFileOwner {
 public:
  explicit HostFileOwner(HostFile file) : file_(std::move(file)) {}
  HostFileOwner(const HostFileOwner&) = delete;
  HostFileOwner& operator=(const HostFileOwner&) = delete;
  ~HostFileOwner() { GiveUpHostHandle(file_.handle); }

  const HostFile& file() const { return file_; }
  HostHandle handle() const { return file_.handle; }
  // Closes it now, as CloseHostFile does.
  void Close() {
    CloseHostFile(file_);
    file_.handle = kNoHandle;
  }

 private:
  HostFile file_;
};

// The length in bytes of the file open at `handle`; 0 when the host cannot
// tell. Leaves no code.
std::int64_t OpenFileLength(HostHandle handle);

// Erases the entry that is `name` (a DOS name) in another letter case, as
// its directory lists it, when no entry is spelled exactly so: so that a
// file made under `name` stands alone, also where names ignore case and an
// existing entry keeps its own spelling. Nothing when there is none; a
// read-only file or a directory is not erased (code 5).
void EraseOtherSpelling(const Text& name);

// The entry that EraseOtherSpelling would erase, as a host path in `path`
// ("" for none), and the host path a file made under `name` has once it is
// gone, in `made`. A read-only file or a directory there is no such entry
// (code 5 pending), as EraseOtherSpelling leaves it. `resolved` is `name`
// as it was resolved to find them, for a step that goes on with it.
struct OtherSpelling {
  std::string path;
  std::string made;
  HostPath resolved;
};
OtherSpelling FindOtherSpelling(const Text& name);

// Whether a file is there, as FileExists decides it; kUnknown when the host
// could not tell (no permission to look, a disk fault).
enum class FileExistence { kAbsent, kExists, kUnknown };
FileExistence ExistenceOf(const Text& path);

// The name resolved once, for a step that looks at the file and goes on
// with it: its host path (with what the host described there, path.entry)
// and ExistenceOf's answer. Takes any pending I/O result.
struct FoundFile {
  HostPath path;
  FileExistence existence = FileExistence::kAbsent;
};
FoundFile FindFile(const Text& name);

// The same for a name already resolved, for a step that goes on with its
// host path: notes why the file is not there, takes no I/O result.
FileExistence ExistenceAt(const HostPath& path);

// True when `path` names a file (not a directory) that exists and does not
// carry the read-only attribute. A missing file, a directory and the empty
// path give false. Decided by the entry's attributes alone, whatever the
// running user may open. Takes any pending I/O result and leaves none.
bool FileExists(const Text& path);

// What stands at the host path `path` (a path ResolveDosName gave), as the
// host describes it; leaves no code.
HostEntry InspectHostPath(const std::string& path);

// True when the running user may create a file in the directory at the
// host path `directory` ("" is the working directory). Creates nothing.
bool MayCreateFileIn(const std::string& directory);

// True when the running user may rename the entry at the host path `path`
// or put another file in its place (Host::MayReplace). Changes nothing.
bool MayReplaceFile(const std::string& path);
