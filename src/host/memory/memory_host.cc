/*
 * Keeps a small file system, the standard streams, a keyboard and a clock in memory, with errors
 * in DOS codes. Directories and files are entries of one map sorted by canonical path, with the
 * root under "" as the anchor of each parent lookup. An open file is a path with a position, and
 * OpenEntry keeps a pointer to its entry that is looked up again once `erasures_` has moved, so
 * code that erases entries must raise that count. Access marks lie in maps of their own beside the
 * entries. A run ends by an exception that RunOnMemoryHost turns into a result.
 */
#include "host/memory/memory_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/dos_error_code.h"

namespace {

// True when `path` is canonical already: no leading, trailing or doubled
// '/', and no "." or ".." component. Most paths a run uses are.
bool IsCanonical(const std::string& path) {
  // The empty path is the root and already in its final form.
  if (path.empty()) return true;
  if (path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::size_t length = end - start;
    if (length == 0) return false;
    // Just the whole components "." and ".." count: ".x" has length 2 but a different second
    // character, and "..." has length 3, so both are plain names.
    if (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

// Needs a canonical path: "A/B/C" gives "A/B", "A" gives "" (the root), and the root gives itself.
std::string MemoryHost::Parent(const std::string& canonical) {
  std::size_t slash = canonical.rfind('/');
  return slash == std::string::npos ? std::string() : canonical.substr(0, slash);
}

// A call fails with `code`, in the words of a small DOS.
HostResult MemoryHost::Failed(int code) { return HostResult{code, DosCodeText(code)}; }

bool MemoryHost::IsStandard(HostHandle handle) { return handle >= 0 && handle <= 2; }

// A new, empty file at canonical `p`.
MemoryHost::Entry& MemoryHost::Make(const std::string& p) {
  MemoryHost::Entry& entry = entries_[p];
  entry = MemoryHost::Entry();
  // A fresh number even for a name used before, so a file that was erased and made again can be
  // told from the old one.
  entry.file_id = next_file_id_++;
  return entry;
}

// Drops the entry (a file) at `it`.
void MemoryHost::Drop(std::map<std::string, MemoryHost::Entry>::iterator it) {
  entries_.erase(it);
  // Tells OpenEntry that pointers kept by open files may now point to an entry that is gone.
  ++erasures_;
}

// True when a live run holds the file at canonical `p`: this one through
// an open handle, or another one.
bool MemoryHost::IsHeld(const std::string& p) const {
  if (held_by_other_.count(p) != 0) return true;
  for (const auto& [handle, open] : open_) {
    // `holds` is set by an open with kCreateNew and copied by Duplicate, so the file stays held
    // until the last such handle is closed.
    if (open.holds && open.path == p) return true;
  }
  return false;
}

// The entry an open file stands for, looked up by its path once and then
// kept until an entry is erased (inserts leave a map's entries in place).
// Null when no entry has the path; with `create`, a missing one is made,
// as a write to a file erased while open makes it again.
MemoryHost::Entry* MemoryHost::OpenEntry(OpenFile& open, bool create) {
  // A null pointer is not taken as a lasting answer: the path is looked up again at each call, so
  // a file that has come back under this name is found.
  if (open.entry == nullptr || open.erasures_seen != erasures_) {
    open.erasures_seen = erasures_;
    auto it = entries_.find(open.path);
    if (it != entries_.end()) {
      open.entry = &it->second;
    } else {
      open.entry = create ? &Make(open.path) : nullptr;
    }
  }
  return open.entry;
}

// False when a "." or ".." component of `path` stands after a name that is
// no directory: a real file system refuses "missing/." and "BDAY.TXT/..",
// which the canonical form alone would take for "missing" and "".
bool MemoryHost::WayExists(const std::string& path) const {
  if (IsCanonical(path)) return true;
  std::string at;
  for (std::size_t start = 0; start <= path.size();) {
    // Without a further '/', find gives npos and min turns it into the size; `start` then becomes
    // size + 1 and ends the loop.
    std::size_t slash = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      // `at` is the canonical path walked so far. For "BDAY.TXT/.." it is "BDAY.TXT" here, a file,
      // so the answer is false; for "A/../B" with a directory "A" it goes back to "" and the walk
      // goes on.
      auto it = entries_.find(at);
      if (it == entries_.end() || !it->second.directory) return false;
      if (part == "..") at = Parent(at);
    } else {
      at = at.empty() ? part : at + "/" + part;
    }
  }
  return true;
}

// The rule of a POSIX sticky directory: a file of another account there can't be erased or
// renamed. Both marks are needed; either one alone changes nothing.
bool MemoryHost::KeepsItsName(const std::string& p) const {
  return others_.count(p) != 0 && sticky_.count(Parent(p)) != 0;
}

HostResult MemoryHost::Inspect(const std::string& path, HostEntry* entry) {
  std::string p = Canonical(path);
  *entry = HostEntry();
  // A missing path is no failure here: the call succeeds and `exists` stays false.
  if (!WayExists(path)) return HostResult{};
  auto it = entries_.find(p);
  if (it == entries_.end()) return HostResult{};
  entry->exists = true;
  entry->directory = it->second.directory;
  entry->read_only = it->second.read_only;
  return HostResult{};
}

HostResult MemoryHost::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  std::string p = Canonical(path);
  names->clear();
  if (!WayExists(path)) return Failed(io_code::kPathNotFound);
  auto it = entries_.find(p);
  if (it == entries_.end()) return Failed(io_code::kPathNotFound);
  if (!it->second.directory) return Failed(io_code::kPathNotFound);
  // The entries inside `p` sort together, from "p/" on; its children are
  // those with no further '/'.
  const std::string inside = p.empty() ? std::string() : p + "/";
  // Since the map is sorted, the loop can stop at the first key without the prefix. For "A" the
  // prefix is "A/": "A/B" is listed as "B", and "A/B/C" is skipped for its second '/'. For the
  // root the prefix is empty and matches each key, so the root's own empty name has to be skipped.
  for (auto child = entries_.lower_bound(inside);
       child != entries_.end() && child->first.starts_with(inside); ++child) {
    const std::string& name = child->first;
    if (name.empty() || name.find('/', inside.size()) != std::string::npos) continue;
    names->push_back(name.substr(inside.size()));
  }
  return HostResult{};
}

HostResult MemoryHost::Open(const std::string& path, HostOpenMode mode, HostHandle* handle) {
  std::string p = Canonical(path);
  *handle = kNoHandle;
  if (!WayExists(path)) return Failed(io_code::kPathNotFound);
  // The parent of "" is "" itself, so the root passes here and is refused further down as an entry
  // that exists or is a directory.
  if (!ParentIsDirectory(p)) return Failed(io_code::kPathNotFound);
  auto it = entries_.find(p);
  if (mode == HostOpenMode::kCreateNew) {
    // Fails for whatever already has the name, a directory included; that makes the new file, held
    // from here on, belong to this handle.
    if (it != entries_.end() || FolderIsReadOnly(p)) return Failed(io_code::kAccessDenied);
    Make(p);
  } else if (mode == HostOpenMode::kCreate) {
    if (it != entries_.end() &&
        (it->second.directory || it->second.read_only || unreadable_.count(p) != 0)) {
      return Failed(io_code::kAccessDenied);
    }
    if (it == entries_.end()) {
      if (FolderIsReadOnly(p)) return Failed(io_code::kAccessDenied);
      Make(p);
    } else {
      // Emptied in place: the entry keeps its file number and flags, and other handles on the path
      // see it empty at once. No folder check is needed, as no name is added.
      it->second.bytes.clear();
    }
  } else {
    if (it == entries_.end()) return Failed(io_code::kFileNotFound);
    if (it->second.directory) return Failed(io_code::kAccessDenied);
    if (unreadable_.count(p) != 0) return Failed(io_code::kAccessDenied);
    if (mode == HostOpenMode::kReadWrite && it->second.read_only) {
      return Failed(io_code::kAccessDenied);
    }
  }
  *handle = next_handle_++;
  OpenFile& open = open_[*handle];
  open = OpenFile{p, mode, 0};
  open.holds = mode == HostOpenMode::kCreateNew;
  return HostResult{};
}

HostResult MemoryHost::Read(HostHandle handle, unsigned char* into, std::size_t count,
                            std::size_t* got) {
  *got = 0;
  if (handle == 0) {
    // Shares `stdin_next_` with KeyPoll, so a byte taken by one is gone for the other. At the end
    // `take` is 0, which is a success with no bytes.
    std::size_t take = std::min(count, stdin_bytes_.size() - stdin_next_);
    std::memcpy(into, stdin_bytes_.data() + stdin_next_, take);
    stdin_next_ += take;
    *got = take;
    return HostResult{};
  }
  auto it = open_.find(handle);
  // kCreate gives a handle for writing alone; a file opened with kCreateNew can be read back.
  if (it == open_.end() || it->second.mode == HostOpenMode::kCreate) {
    return Failed(io_code::kDiskReadError);
  }
  const Entry* entry = OpenEntry(it->second, false);
  if (entry == nullptr) return Failed(io_code::kDiskReadError);
  const std::string& bytes = entry->bytes;
  auto position = static_cast<std::size_t>(it->second.position);
  // At or past the end the read succeeds with `got` at 0. The position can lie past the end when
  // the file was emptied through another handle, and the subtraction below would then wrap round.
  if (position >= bytes.size()) return HostResult{};
  std::size_t take = std::min(count, bytes.size() - position);
  std::memcpy(into, bytes.data() + position, take);
  it->second.position += static_cast<std::int64_t>(take);
  *got = take;
  return HostResult{};
}

HostResult MemoryHost::Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                             std::size_t* written) {
  *written = 0;
  if (handle == 1 || handle == 2) {
    (handle == 1 ? stdout_bytes_ : stderr_bytes_)
        .append(reinterpret_cast<const char*>(bytes), count);
    *written = count;
    return HostResult{};
  }
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.mode == HostOpenMode::kRead) {
    return Failed(io_code::kDiskWriteError);
  }
  // With `create` set the result is not null, so it can be dereferenced.
  Entry& entry = *OpenEntry(it->second, true);
  std::string& file = entry.bytes;
  auto position = static_cast<std::size_t>(it->second.position);
  // A write past the end fills the gap with NULs; replace() overwrites
  // what stands at `position` and appends the rest.
  if (file.size() < position) file.resize(position, '\0');
  // replace() needs `position` to be at most the size, which the resize ensures, and cuts `count`
  // to what is there: with "HELLO", position 3 and "ABCD", it replaces "LO" and the file becomes
  // "HELABCD".
  file.replace(position, count, reinterpret_cast<const char*>(bytes), count);
  it->second.position += static_cast<std::int64_t>(count);
  *written = count;
  return HostResult{};
}

HostResult MemoryHost::Close(HostHandle handle) {
  // The standard handles have no entry in `open_`; closing them succeeds and they go on working.
  if (IsStandard(handle)) return HostResult{};
  if (open_.erase(handle) == 0) return Failed(io_code::kFileNotOpen);
  return HostResult{};
}

HostResult MemoryHost::Length(HostHandle handle, std::int64_t* bytes) {
  *bytes = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return Failed(io_code::kFileNotOpen);
  // Looked up by path, so a file erased while open has length 0 and is not made again.
  auto entry = entries_.find(it->second.path);
  if (entry != entries_.end()) *bytes = static_cast<std::int64_t>(entry->second.bytes.size());
  return HostResult{};
}

HostResult MemoryHost::Erase(const std::string& path) {
  std::string p = Canonical(path);
  if (!WayExists(path)) return Failed(io_code::kPathNotFound);
  auto it = entries_.find(p);
  if (it == entries_.end()) return Failed(io_code::kFileNotFound);
  // The read-only flag of the file itself does not stop an erase, as on POSIX, where the folder's
  // permission decides.
  if (it->second.directory || KeepsItsName(p) || FolderIsReadOnly(p)) {
    return Failed(io_code::kAccessDenied);
  }
  Drop(it);
  return HostResult{};
}

bool MemoryHost::ParentIsDirectory(const std::string& p) const {
  auto parent = entries_.find(Parent(p));
  return parent != entries_.end() && parent->second.directory;
}

bool MemoryHost::FolderIsReadOnly(const std::string& p) const {
  auto parent = entries_.find(Parent(p));
  return parent != entries_.end() && parent->second.directory && parent->second.read_only;
}

// Moves a file over whatever has the name `to`. `from` must not be a reference to the entry's own
// key, because the erase destroys that key and `from` is used after it.
void MemoryHost::MoveEntry(std::map<std::string, Entry>::iterator source, const std::string& from,
                           const std::string& to) {
  Entry moved = source->second;
  entries_.erase(source);
  ++erasures_;
  entries_[to] = moved;
  for (auto* marks : {&unreadable_, &others_}) {
    // The marks of the replaced file go first, so that `to` ends up with those of the moved file
    // and nothing else.
    marks->erase(to);
    if (marks->erase(from) != 0) (*marks)[to] = true;
  }
  for (auto& [handle, open] : open_) {
    // Handles follow the file to its new name. Handles already open on `to` keep that path and
    // find the moved file there from now on.
    if (open.path == from) open.path = to;
  }
}

HostResult MemoryHost::Replace(const std::string& from, const std::string& to, HostHandle) {
  std::string f = Canonical(from);
  std::string t = Canonical(to);
  if (!WayExists(from) || !WayExists(to)) return Failed(io_code::kPathNotFound);
  auto source = entries_.find(f);
  if (source == entries_.end()) return Failed(io_code::kFileNotFound);
  if (source->second.directory) return Failed(io_code::kAccessDenied);
  if (!ParentIsDirectory(t)) return Failed(io_code::kPathNotFound);
  // This must come before MoveEntry, which would clear the marks on `to` and then find none on
  // `from`, leaving the file without them.
  if (f == t) return HostResult{};
  auto target = entries_.find(t);
  if (target != entries_.end() && target->second.directory) return Failed(io_code::kAccessDenied);
  // The target's mark counts just when a file is there, since a mark can be set on a path that has
  // no entry. Both folders must be writable, as one loses a name and the other may gain one.
  if (KeepsItsName(f) || (target != entries_.end() && KeepsItsName(t)) || FolderIsReadOnly(f) ||
      FolderIsReadOnly(t)) {
    return Failed(io_code::kAccessDenied);
  }
  MoveEntry(source, f, t);
  return HostResult{};
}

HostResult MemoryHost::Link(const std::string& from, const std::string& to) {
  std::string f = Canonical(from);
  std::string t = Canonical(to);
  if (!WayExists(from) || !WayExists(to)) return Failed(io_code::kPathNotFound);
  auto source = entries_.find(f);
  if (source == entries_.end()) return Failed(io_code::kFileNotFound);
  if (source->second.directory) return Failed(io_code::kAccessDenied);
  // Unlike Replace, a second name does not push out what is there, be it file or directory.
  if (entries_.count(t) != 0) return Failed(io_code::kAccessDenied);
  if (!ParentIsDirectory(t)) return Failed(io_code::kPathNotFound);
  // The folder of `from` need not be writable, because nothing in it changes.
  if (FolderIsReadOnly(t)) return Failed(io_code::kAccessDenied);
  // A copy with the same file number stands for the second name: the
  // program never writes a file that has two names.
  entries_[t] = source->second;
  for (auto* marks : {&unreadable_, &others_}) {
    if (marks->count(f) != 0) (*marks)[t] = true;
  }
  return HostResult{};
}

HostResult MemoryHost::Duplicate(HostHandle handle, HostHandle* copy) {
  *copy = kNoHandle;
  auto it = open_.find(handle);
  if (it == open_.end()) return Failed(io_code::kFileNotOpen);
  // The copy starts at the same position, but the two move apart afterwards, as each handle has
  // its own OpenFile.
  OpenFile duplicate = it->second;
  *copy = next_handle_++;
  open_[*copy] = duplicate;
  return HostResult{};
}

// Memory has nothing to flush, so just the handle is checked; the standard handles have no entry
// in `open_` and fail.
HostResult MemoryHost::Sync(HostHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return Failed(io_code::kFileNotOpen);
  return HostResult{};
}

HostResult MemoryHost::SyncDirectory(const std::string& path) {
  std::string p = Canonical(path);
  auto it = entries_.find(p);
  if (!WayExists(path) || it == entries_.end() || !it->second.directory) {
    return Failed(io_code::kPathNotFound);
  }
  return HostResult{};
}

HostResult MemoryHost::RemoveStale(const std::string& path) {
  std::string p = Canonical(path);
  // A file that isn't there counts as removed, where Erase would fail.
  if (!WayExists(path)) return HostResult{};
  auto it = entries_.find(p);
  if (it == entries_.end()) return HostResult{};
  if (it->second.directory || KeepsItsName(p) || FolderIsReadOnly(p)) {
    return Failed(io_code::kAccessDenied);
  }
  // Asked after the access checks, so a file that is both protected and held gives access denied.
  // The result for a held file has no text.
  if (IsHeld(p)) return HostResult{kHostHeld, {}};
  Drop(it);
  return HostResult{};
}

HostResult MemoryHost::Discard(HostHandle handle, const std::string& path) {
  std::string p = Canonical(path);
  auto it = entries_.find(p);
  // A missing file or a directory is passed over and the call still succeeds; the handle is let go
  // in each case.
  if (it != entries_.end() && !it->second.directory) Drop(it);
  open_.erase(handle);
  return HostResult{};
}

bool MemoryHost::MayCreateIn(const std::string& directory) {
  if (!WayExists(directory)) return false;
  auto it = entries_.find(Canonical(directory));
  return it != entries_.end() && it->second.directory && !it->second.read_only;
}

// A path without an entry may be replaced whatever marks it has, the same rule Replace uses for
// its target.
bool MemoryHost::MayReplace(const std::string& path) {
  std::string p = Canonical(path);
  return entries_.count(p) == 0 || !KeepsItsName(p);
}

// The enum's value is the handle number itself, so HostStream must keep to the numbers that Read,
// Write and IsStandard test for.
HostHandle MemoryHost::StandardStream(HostStream stream) { return static_cast<HostHandle>(stream); }

// The words of a small DOS for its codes; the working directory is the
// tree's root.
std::string MemoryHost::DosCodeText(int code) {
  switch (code) {
    case io_code::kFileNotFound:
      return "file not found";
    case io_code::kPathNotFound:
      return "path not found";
    case io_code::kAccessDenied:
      return "access denied";
    case io_code::kDiskReadError:
      return "read fault";
    case io_code::kDiskWriteError:
      return "write fault";
    default:
      return "error " + std::to_string(code);
  }
}

std::string MemoryHost::ReasonText(HostReason reason) {
  switch (reason) {
    case HostReason::kNotFound:
      return DosCodeText(io_code::kFileNotFound);
    case HostReason::kPathNotFound:
      return DosCodeText(io_code::kPathNotFound);
    case HostReason::kIsDirectory:
      return "is a directory";
    case HostReason::kReadOnly:
      // Leaves the switch for the return below, which also gives the function a value for a reason
      // outside the enum.
      break;
  }
  return "read-only";
}

std::string MemoryHost::FullPath(const std::string& path) { return "/" + Canonical(path); }
bool MemoryHost::OutputIsTerminal() { return output_terminal_; }
bool MemoryHost::KeyboardIsTerminal() { return keyboard_terminal_; }

int MemoryHost::KeyPoll() {
  ++polls_;
  // The end of input is told before the waiting is: with no bytes left the keyboard is finished
  // even if `key_from_poll_` is not reached. With input "Y", `key_from_poll_` 3 and `polls_` at 0,
  // polls 1 and 2 give kNoKey, poll 3 gives 89 and poll 4 gives kKeyboardFinished.
  if (stdin_next_ >= stdin_bytes_.size()) return kKeyboardFinished;
  if (polls_ < key_from_poll_) return kNoKey;
  // The cast keeps bytes from 0x80 up positive: 0xE9 comes out as 233, not as a negative number.
  return static_cast<unsigned char>(stdin_bytes_[stdin_next_++]);
}

void MemoryHost::DiscardTypedInput() {
  ++discards_;
  // Drops the rest of standard input for Read as well, and the next KeyPoll reports the keyboard
  // as finished.
  stdin_next_ = stdin_bytes_.size();
}

void MemoryHost::ConsoleStart() {}
void MemoryHost::ConsoleRestore() {}
void MemoryHost::EraseOnCrash(const std::string& path) { erase_on_crash_ = path; }

StopRequest MemoryHost::TakeStopRequest() {
  ++stop_calls_;
  if (arrived_.empty()) return StopRequest();
  StopRequest request = arrived_.front();
  arrived_.erase(arrived_.begin());
  // Requests are handed out oldest first, and the flag stays set while more are waiting, so that
  // whoever watches it comes back for them.
  if (arrived_.empty()) stop_flag_.store(0);
  return request;
}

const std::atomic<int>* MemoryHost::StopRequestFlag() { return &stop_flag_; }

ClockReading MemoryHost::ReadClock() { return clock_; }
std::int64_t MemoryHost::MonotonicNs() {
  if (monotonic_clock_) return monotonic_clock_();
  // Without a clock function, time moves on by `tick_ns_` at each reading and not by itself, which
  // makes runs repeatable: from 0 with a tick of 5, three readings give 5, 10 and 15.
  now_ns_ += tick_ns_;
  return now_ns_;
}

std::vector<std::string> MemoryHost::Arguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void MemoryHost::PrepareStandardStreams() {}

// Throws instead of ending the real process; code between here and RunOnMemoryHost must let
// MemoryRunEnded through.
void MemoryHost::EndProcess(int exit_code) { throw MemoryRunEnded{exit_code, 0}; }
void MemoryHost::EndBySignal(int signal_number) {
  // The exit code follows the shells' custom for a process killed by a signal: signal 2 gives 130.
  throw MemoryRunEnded{128 + signal_number, signal_number};
}


// ParentIsDirectory looks the root up for each top-level name, so without this entry no file could
// be opened.
MemoryHost::MemoryHost() { entries_[""] = Entry{true, false, {}, 0}; }


std::string MemoryHost::Canonical(const std::string& path) {
  if (IsCanonical(path)) return path;
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (part == "..") {
      // A ".." at the root stays at the root: "../A" becomes "A", and "A/../../B" becomes "B".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string canonical;
  for (const std::string& part : parts) {
    if (!canonical.empty()) canonical += '/';
    canonical += part;
  }
  return canonical;
}

void MemoryHost::MakeDirectory(const std::string& path) {
  std::string p = Canonical(path);
  std::string so_far;
  std::size_t at = 0;
  // Makes each ancestor in turn: "A/B/C" gives "A", "A/B" and "A/B/C". Entries that are there keep
  // their other fields, and the root needs no making.
  while (at <= p.size() && !p.empty()) {
    std::size_t slash = p.find('/', at);
    if (slash == std::string::npos) slash = p.size();
    so_far = p.substr(0, slash);
    Entry& entry = entries_[so_far];
    entry.directory = true;
    at = slash + 1;
  }
}

void MemoryHost::WriteFile(const std::string& path, std::string bytes) {
  std::string p = Canonical(path);
  std::size_t slash = p.rfind('/');
  if (slash != std::string::npos) MakeDirectory(p.substr(0, slash));
  auto it = entries_.find(p);
  if (it == entries_.end() || it->second.directory) {
    // During a run another program's new file is as unflushed as the run's.
    Entry& entry = entries_[p];
    entry = Entry();
    entry.file_id = next_file_id_++;
    entry.bytes = std::move(bytes);
    return;
  }
  // An existing file keeps its number, its read-only flag and its place in the map, so open
  // handles read the new bytes.
  it->second.bytes = std::move(bytes);
}

void MemoryHost::SetReadOnly(const std::string& path, bool read_only) {
  auto it = entries_.find(Canonical(path));
  // The flag lives in the entry, so nothing happens for a missing path; the marks set by the
  // functions below are kept by path and may come before the file.
  if (it != entries_.end()) it->second.read_only = read_only;
}

void MemoryHost::SetUnreadable(const std::string& path, bool unreadable) {
  if (unreadable) {
    unreadable_[Canonical(path)] = true;
  } else {
    unreadable_.erase(Canonical(path));
  }
}

void MemoryHost::SetOwnedByAnotherAccount(const std::string& path, bool others) {
  if (others) {
    others_[Canonical(path)] = true;
  } else {
    others_.erase(Canonical(path));
  }
}

void MemoryHost::SetStickyFolder(const std::string& path, bool sticky) {
  if (sticky) {
    sticky_[Canonical(path)] = true;
  } else {
    sticky_.erase(Canonical(path));
  }
}

void MemoryHost::Remove(const std::string& path) {
  std::string p = Canonical(path);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // The character after the prefix must be '/': removing "A" takes "A/B" too but leaves "AB".
    bool inside = it->first == p || (it->first.size() > p.size() &&
                                     it->first.compare(0, p.size(), p) == 0 &&
                                     it->first[p.size()] == '/');
    // The root stays even when it is the path asked for, since the other calls count on it.
    if (inside && !it->first.empty()) {
      for (auto* marks : {&unreadable_, &others_, &sticky_}) marks->erase(it->first);
      it = entries_.erase(it);
      ++erasures_;
    } else {
      ++it;
    }
  }
}

// This and the lookups below go by the canonical form alone, without the WayExists check of the
// host calls.
bool MemoryHost::Exists(const std::string& path) const { return entries_.count(Canonical(path)) != 0; }

bool MemoryHost::IsDirectory(const std::string& path) const {
  auto it = entries_.find(Canonical(path));
  return it != entries_.end() && it->second.directory;
}

std::optional<std::string> MemoryHost::ReadFile(const std::string& path) const {
  auto it = entries_.find(Canonical(path));
  if (it == entries_.end() || it->second.directory) return std::nullopt;
  return it->second.bytes;
}

// Null for a missing path or a directory. The pointer shows later writes and holds until the entry
// is erased; ReadFile gives a copy instead.
const std::string* MemoryHost::FileBytes(const std::string& path) const {
  auto it = entries_.find(Canonical(path));
  if (it == entries_.end() || it->second.directory) return nullptr;
  return &it->second.bytes;
}

std::vector<std::string> MemoryHost::FilePaths() const {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : entries_) {
    if (!entry.directory) paths.push_back(path);
  }
  return paths;
}

std::map<std::string, std::string> MemoryHost::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : entries_) {
    if (!entry.directory) files[path] = entry.bytes;
  }
  return files;
}

FileTree MemoryHost::Tree() const {
  FileTree tree;
  for (const auto& [path, entry] : entries_) {
    tree[path] = TreeEntry{entry.directory, entry.read_only, entry.bytes, entry.file_id};
  }
  return tree;
}

void MemoryHost::LoadTree(const FileTree& tree) {
  entries_.clear();
  // Handles stay open across the load; this makes each look its path up in the new tree instead of
  // using a pointer into the old one.
  ++erasures_;
  // Put in first, so that a tree without a root still gets one; a "" entry in `tree` replaces it.
  entries_[""] = Entry{true, false, {}, 0};
  for (const auto& [path, entry] : tree) {
    entries_[path] = Entry{entry.directory, entry.read_only, entry.bytes, entry.file_id};
    // Keeps numbers unique: after loading files 3 and 7 the next new file gets at least 8. Two
    // paths with one number, as Link makes them, keep sharing it.
    if (entry.file_id >= next_file_id_) next_file_id_ = entry.file_id + 1;
  }
}

int MemoryHost::OpenHandles() const { return static_cast<int>(open_.size()); }

void MemoryHost::SetHeldByAnotherRun(const std::string& path, bool held) {
  if (held) {
    // A mark on the path, not on an entry: it makes RemoveStale answer kHostHeld and does not stop
    // an Open or Erase.
    held_by_other_[Canonical(path)] = true;
  } else {
    held_by_other_.erase(Canonical(path));
  }
}

void MemoryHost::SetStandardInput(const std::string& bytes, int from_poll) {
  stdin_bytes_ = bytes;
  stdin_next_ = 0;
  // Polls made before this call still count towards `from_poll`, as `polls_` is not set back.
  key_from_poll_ = from_poll;
}

void MemoryHost::RequestStopNext(StopRequest request) {
  // Queued before the flag is set, so that a set flag means there is something to take.
  arrived_.push_back(request);
  stop_flag_.store(1);
}

// Turns the ways a run can end into one result: a normal return, an end through the host, or a
// crash, which has no exit code and is given -1. Other exceptions pass through to the caller. The
// host's files stay as the run left them and can be looked at afterwards.
MemoryRun RunOnMemoryHost(MemoryHost& host, const std::function<int()>& body) {
  (void)host;
  MemoryRun run;
  try {
    run.exit_code = body();
  } catch (const MemoryRunEnded& ended) {
    run.exit_code = ended.exit_code;
    run.signal_number = ended.signal_number;
    run.ended_by_host = true;
  } catch (const MemoryRunCrashed&) {
    run.crashed = true;
    run.exit_code = -1;
  }
  return run;
}
