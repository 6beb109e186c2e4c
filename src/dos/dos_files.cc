#include "dos/dos_files.h"

#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/io_result.h"
#include "dos/session_part.h"

namespace {

void FailNotFound(const HostPath& path) {
  SetIoResult(path.directory_missing ? io_code::kPathNotFound : io_code::kFileNotFound);
  NoteFailure(path.path,
              path.directory_missing ? HostReason::kPathNotFound : HostReason::kNotFound);
}

// A directory, or a read-only file where one is to be changed: refused
// without asking the host.
void FailAccess(const HostPath& path, const HostEntry& entry) {
  SetIoResult(io_code::kAccessDenied);
  NoteFailure(path.path, entry.directory ? HostReason::kIsDirectory : HostReason::kReadOnly);
}

// The result of a host call on a path, left pending with its reason: a
// "file not found" there is a "path not found" when a directory on the way
// is missing.
void SetPathFailure(const HostResult& result, const HostPath& path) {
  int code = result.code;
  if (code == io_code::kFileNotFound && path.directory_missing) code = io_code::kPathNotFound;
  SetIoResult(code);
  NoteFailure(path.path, result);
}

}  // namespace

HostEntry InspectHostPath(const std::string& path) {
  HostEntry entry;
  SessionHost().Inspect(path, &entry);
  return entry;
}

HostFile OpenExistingFile(const Text& name, HostOpenMode mode, HostPath* resolved) {
  HostPath path = ResolveDosName(name.view());
  if (resolved != nullptr) *resolved = path;
  if (path.path.empty() || !path.last_found) {
    FailNotFound(path);
    return HostFile{};
  }
  // What the resolution found at the name is what it is opened as.
  const HostEntry& entry = path.entry;
  if (!entry.exists) {
    FailNotFound(path);
    return HostFile{};
  }
  if (entry.directory || (mode != HostOpenMode::kRead && entry.read_only)) {
    FailAccess(path, entry);
    return HostFile{};
  }
  return OpenResolvedFile(path, mode);
}

HostFile OpenResolvedFile(const HostPath& path, HostOpenMode mode) {
  // An open can wait (a pipe with no writer yet, a hung mount): a stop
  // request ends the wait.
  HostHandle handle = kNoHandle;
  HostResult result;
  while ((result = SessionHost().Open(path.path, mode, &handle)).code == kHostInterrupted) {
    ActOnStopRequest();
  }
  if (result.code != 0) {
    SetPathFailure(result, path);
    return HostFile{};
  }
  return HostFile{handle, path.path};
}

void CloseHostFile(const HostFile& file) {
  HostResult result = SessionHost().Close(file.handle);
  if (result.code != 0 && result.code != kHostInterrupted) {
    SetIoResult(result.code);
    NoteFailure(file.path, result);
  }
}

void GiveUpHostHandle(HostHandle handle) {
  if (handle == kNoHandle) return;
  SessionHost().Close(handle);
}

OtherSpelling FindOtherSpelling(const Text& name) {
  OtherSpelling found;
  found.resolved = ResolveDosName(name.view());
  const HostPath& path = found.resolved;
  if (path.path.empty() || !path.last_found || path.directory_missing) return found;
  std::size_t slash = path.path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.path.substr(0, slash + 1);
  std::string_view spelled = CutDosName(name.view());
  spelled = spelled.substr(spelled.find_last_of("\\/") + 1);
  std::vector<std::string> names;
  std::string listed_folder = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  if (SessionHost().ListDirectory(listed_folder, &names).code != 0) return found;
  std::string other;
  for (const std::string& listed : names) {
    if (listed == spelled) return found;
    if (SameDosName(listed, spelled) && (other.empty() || listed < other)) other = listed;
  }
  if (other.empty()) return found;
  // A read-only file or a directory is not erased: DOS refuses to erase
  // either.
  HostEntry entry = InspectHostPath(folder + other);
  if (entry.directory || entry.read_only) {
    SetIoResult(io_code::kAccessDenied);
    return found;
  }
  found.path = folder + other;
  found.made = folder + std::string(spelled);
  return found;
}

void EraseOtherSpelling(const Text& name) {
  OtherSpelling other = FindOtherSpelling(name);
  if (other.path.empty()) return;
  HostResult result = SessionHost().Erase(other.path);
  if (result.code != 0) SetPathFailure(result, other.resolved);
}

FileExistence ExistenceOf(const Text& path) { return FindFile(path).existence; }

FoundFile FindFile(const Text& name) {
  // The test takes whatever result was pending, as opening and closing the
  // file to test it would.
  TakeIoResult();
  FoundFile found;
  if (name.empty()) return found;
  found.path = ResolveDosName(name.view());
  found.existence = ExistenceAt(found.path);
  return found;
}

FileExistence ExistenceAt(const HostPath& host_path) {
  // Why the file is not there is noted, for a run that has to say so.
  if (host_path.lookup_failed) return FileExistence::kUnknown;
  if (host_path.path.empty() || !host_path.last_found) {
    NoteFailure(host_path.path,
                host_path.directory_missing ? HostReason::kPathNotFound : HostReason::kNotFound);
    return FileExistence::kAbsent;
  }
  // The resolution described the entry it found; a look that failed on the
  // way made the answer unknown above, with its reason noted.
  const HostEntry& entry = host_path.entry;
  if (!entry.exists) {
    NoteFailure(host_path.path, HostReason::kNotFound);
    return FileExistence::kAbsent;
  }
  if (entry.directory || entry.read_only) {
    NoteFailure(host_path.path, entry.directory ? HostReason::kIsDirectory : HostReason::kReadOnly);
    return FileExistence::kAbsent;
  }
  return FileExistence::kExists;
}

bool FileExists(const Text& path) { return ExistenceOf(path) == FileExistence::kExists; }

std::int64_t OpenFileLength(HostHandle handle) {
  std::int64_t length = 0;
  if (SessionHost().Length(handle, &length).code != 0) length = 0;
  return length;
}

bool MayCreateFileIn(const std::string& directory) { return SessionHost().MayCreateIn(directory); }

bool MayReplaceFile(const std::string& path) { return SessionHost().MayReplace(path); }
