#include "host/memory/memory_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/dos_error_code.h"

namespace {

MemoryHost* g_active = nullptr;

// True when `path` is canonical already: no leading, trailing or doubled
// '/', and no "." or ".." component. Most paths a run uses are.
bool IsCanonical(const std::string& path) {
  if (path.empty()) return true;
  if (path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::size_t length = end - start;
    if (length == 0) return false;
    if (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

// The host calls, acting on the active MemoryHost.
struct MemoryHostAccess {
  static MemoryHost& H() {
    if (g_active == nullptr) std::abort();
    return *g_active;
  }

  static std::string Parent(const std::string& canonical) {
    std::size_t slash = canonical.rfind('/');
    return slash == std::string::npos ? std::string() : canonical.substr(0, slash);
  }

  // Counts the call and runs what was put on it; the code of a fault on it,
  // or 0. What an action puts on calls counts from the next call on.
  static int Enter(HostCall call, const std::string& path) {
    MemoryHost& h = H();
    // After a crash nothing reaches the tree any more.
    if (h.crashed_) return io_code::kDiskWriteError;
    if (!h.durability_started_) {
      // The names alone: the model is told a file's bytes before they change.
      FileTree names;
      for (const auto& [p, entry] : h.entries_) {
        names[p] = TreeEntry{entry.directory, entry.read_only, {}, entry.file_id};
      }
      h.durability_.Start(names);
      h.durability_started_ = true;
    }
    if (++h.total_calls_ == h.crash_before_) {
      h.crashed_ = true;
      throw MemoryRunCrashed{};
    }
    ++h.counts_[static_cast<std::size_t>(call)];
    if (auto request = h.stop_requests_.find(++h.calls_); request != h.stop_requests_.end()) {
      h.RequestStopNext(request->second);
    }
    int code = 0;
    const std::size_t put_before = h.triggers_.size();
    for (std::size_t i = 0; i < put_before; ++i) {
      MemoryHost::Trigger& t = h.triggers_[i];
      if (t.disarmed || t.call != call || (!t.path.empty() && t.path != path)) continue;
      if (++t.seen != t.nth) continue;
      if (t.code != 0 && code == 0) code = t.code;
      // A copy: the action may add to the triggers and move them.
      if (std::function<void(MemoryHost&)> action = t.action) action(h);
    }
    if (code != 0) h.fired_.push_back(FiredFault{call, path, code});
    if (code > 0) h.last_failure_ = code;
    return code;
  }

  // A call fails with `code`: kept for its reason text.
  static int Failed(int code) {
    H().last_failure_ = code;
    return code;
  }

  static const std::string& HandlePath(HostHandle handle) {
    static const std::string kNone;
    MemoryHost& h = H();
    auto it = h.open_.find(handle);
    return it == h.open_.end() ? kNone : it->second.path;
  }

  static bool IsStandard(HostHandle handle) { return handle >= 0 && handle <= 2; }

  // Tells the durability model what a file held before the host changes or
  // drops its bytes.
  static void Keep(const MemoryHost::Entry& entry) {
    if (!entry.directory) H().durability_.Keep(entry.file_id, entry.bytes);
  }

  // A new, empty file at canonical `p`.
  static MemoryHost::Entry& Make(const std::string& p) {
    MemoryHost& h = H();
    MemoryHost::Entry& entry = h.entries_[p];
    entry = MemoryHost::Entry();
    entry.file_id = h.next_file_id_++;
    h.durability_.Made(p, entry.file_id);
    return entry;
  }

  // Drops the entry (a file) at `it`.
  static void Drop(std::map<std::string, MemoryHost::Entry>::iterator it) {
    MemoryHost& h = H();
    Keep(it->second);
    h.durability_.Erased(it->first);
    h.entries_.erase(it);
    ++h.erasures_;
  }

  // True when a live run holds the file at canonical `p`: this one through
  // an open handle, or another one.
  static bool IsHeld(const std::string& p) {
    MemoryHost& h = H();
    if (h.held_by_other_.count(p) != 0) return true;
    for (const auto& [handle, open] : h.open_) {
      if (open.holds && open.path == p) return true;
    }
    return false;
  }

  // The entry an open file stands for, looked up by its path once and then
  // kept until an entry is erased (inserts leave a map's entries in place).
  // Null when no entry has the path; with `create`, a missing one is made,
  // as a write to a file erased while open makes it again.
  static MemoryHost::Entry* OpenEntry(MemoryHost::OpenFile& open, bool create) {
    MemoryHost& h = H();
    if (open.entry == nullptr || open.erasures_seen != h.erasures_) {
      open.erasures_seen = h.erasures_;
      auto it = h.entries_.find(open.path);
      if (it != h.entries_.end()) {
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
  static bool WayExists(const std::string& path) {
    if (IsCanonical(path)) return true;
    std::string at;
    for (std::size_t start = 0; start <= path.size();) {
      std::size_t slash = std::min(path.find('/', start), path.size());
      std::string part = path.substr(start, slash - start);
      start = slash + 1;
      if (part.empty()) continue;
      if (part == "." || part == "..") {
        auto it = H().entries_.find(at);
        if (it == H().entries_.end() || !it->second.directory) return false;
        if (part == "..") at = Parent(at);
      } else {
        at = at.empty() ? part : at + "/" + part;
      }
    }
    return true;
  }

  static int Inspect(const std::string& path, HostEntry* entry) {
    std::string p = MemoryHost::Canonical(path);
    *entry = HostEntry();
    if (int code = Enter(HostCall::kInspect, p)) return code;
    if (!WayExists(path)) return 0;
    auto it = H().entries_.find(p);
    if (it == H().entries_.end()) return 0;
    entry->exists = true;
    entry->directory = it->second.directory;
    entry->read_only = it->second.read_only;
    return 0;
  }

  static int ListDirectory(const std::string& path, std::vector<std::string>* names) {
    std::string p = MemoryHost::Canonical(path);
    names->clear();
    if (int code = Enter(HostCall::kListDirectory, p)) return code;
    if (!WayExists(path)) return Failed(io_code::kPathNotFound);
    auto it = H().entries_.find(p);
    if (it == H().entries_.end()) return Failed(io_code::kPathNotFound);
    if (!it->second.directory) return Failed(io_code::kPathNotFound);
    // The entries inside `p` sort together, from "p/" on; its children are
    // those with no further '/'.
    const std::string inside = p.empty() ? std::string() : p + "/";
    for (auto child = H().entries_.lower_bound(inside);
         child != H().entries_.end() && child->first.starts_with(inside); ++child) {
      const std::string& name = child->first;
      if (name.empty() || name.find('/', inside.size()) != std::string::npos) continue;
      names->push_back(name.substr(inside.size()));
    }
    return 0;
  }

  static int Open(const std::string& path, HostOpenMode mode, HostHandle* handle) {
    std::string p = MemoryHost::Canonical(path);
    *handle = kNoHandle;
    if (int code = Enter(HostCall::kOpen, p)) return code;
    if (!WayExists(path)) return Failed(io_code::kPathNotFound);
    MemoryHost& h = H();
    auto parent = h.entries_.find(Parent(p));
    if (parent == h.entries_.end()) return Failed(io_code::kPathNotFound);
    if (!parent->second.directory) return Failed(io_code::kPathNotFound);
    auto it = h.entries_.find(p);
    if (mode == HostOpenMode::kCreateNew) {
      if (it != h.entries_.end()) return Failed(io_code::kAccessDenied);
      Make(p);
    } else if (mode == HostOpenMode::kCreate) {
      if (it != h.entries_.end() && (it->second.directory || it->second.read_only)) {
        return Failed(io_code::kAccessDenied);
      }
      if (it == h.entries_.end()) {
        Make(p);
      } else {
        Keep(it->second);
        it->second.bytes.clear();
      }
    } else {
      if (it == h.entries_.end()) return Failed(io_code::kFileNotFound);
      if (it->second.directory) return Failed(io_code::kAccessDenied);
      if (mode == HostOpenMode::kReadWrite && it->second.read_only) {
        return Failed(io_code::kAccessDenied);
      }
    }
    *handle = h.next_handle_++;
    MemoryHost::OpenFile& open = h.open_[*handle];
    open = MemoryHost::OpenFile{p, mode, 0};
    open.holds = mode == HostOpenMode::kCreateNew;
    return 0;
  }

  static int Read(HostHandle handle, unsigned char* into, std::size_t count, std::size_t* got) {
    *got = 0;
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kRead, HandlePath(handle))) return code;
    if (h.max_read_bytes_ != 0) count = std::min(count, h.max_read_bytes_);
    if (handle == 0) {
      std::size_t take = std::min(count, h.stdin_bytes_.size() - h.stdin_next_);
      std::memcpy(into, h.stdin_bytes_.data() + h.stdin_next_, take);
      h.stdin_next_ += take;
      *got = take;
      return 0;
    }
    auto it = h.open_.find(handle);
    if (it == h.open_.end() || it->second.mode == HostOpenMode::kCreate) {
      return Failed(io_code::kDiskReadError);
    }
    const MemoryHost::Entry* entry = OpenEntry(it->second, false);
    if (entry == nullptr) return Failed(io_code::kDiskReadError);
    const std::string& bytes = entry->bytes;
    auto position = static_cast<std::size_t>(it->second.position);
    if (position >= bytes.size()) return 0;
    std::size_t take = std::min(count, bytes.size() - position);
    std::memcpy(into, bytes.data() + position, take);
    it->second.position += static_cast<std::int64_t>(take);
    *got = take;
    return 0;
  }

  static int Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* written) {
    *written = 0;
    MemoryHost& h = H();
    static const std::string kStdout = "<stdout>";
    if (int code = Enter(HostCall::kWrite, handle == 1 ? kStdout : HandlePath(handle))) return code;
    if (h.max_write_bytes_ != 0) count = std::min(count, h.max_write_bytes_);
    if (handle == 1 || handle == 2) {
      (handle == 1 ? h.stdout_bytes_ : h.stderr_bytes_)
          .append(reinterpret_cast<const char*>(bytes), count);
      *written = count;
      return 0;
    }
    auto it = h.open_.find(handle);
    if (it == h.open_.end() || it->second.mode == HostOpenMode::kRead) {
      return Failed(io_code::kDiskWriteError);
    }
    MemoryHost::Entry& entry = *OpenEntry(it->second, true);
    Keep(entry);
    std::string& file = entry.bytes;
    auto position = static_cast<std::size_t>(it->second.position);
    // A write past the end fills the gap with NULs; replace() overwrites
    // what stands at `position` and appends the rest.
    if (file.size() < position) file.resize(position, '\0');
    file.replace(position, count, reinterpret_cast<const char*>(bytes), count);
    it->second.position += static_cast<std::int64_t>(count);
    *written = count;
    return 0;
  }

  static int Close(HostHandle handle) {
    MemoryHost& h = H();
    int code = Enter(HostCall::kClose, HandlePath(handle));
    if (IsStandard(handle)) return code;
    // The descriptor is gone whatever the close reports.
    if (h.open_.erase(handle) == 0 && code == 0) return Failed(io_code::kFileNotOpen);
    return code;
  }

  static int Length(HostHandle handle, std::int64_t* bytes) {
    *bytes = 0;
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kLength, HandlePath(handle))) return code;
    auto it = h.open_.find(handle);
    if (it == h.open_.end()) return Failed(io_code::kFileNotOpen);
    auto entry = h.entries_.find(it->second.path);
    if (entry != h.entries_.end()) *bytes = static_cast<std::int64_t>(entry->second.bytes.size());
    return 0;
  }

  static int Erase(const std::string& path) {
    std::string p = MemoryHost::Canonical(path);
    if (int code = Enter(HostCall::kErase, p)) return code;
    if (!WayExists(path)) return Failed(io_code::kPathNotFound);
    auto it = H().entries_.find(p);
    if (it == H().entries_.end()) return Failed(io_code::kFileNotFound);
    if (it->second.directory) return Failed(io_code::kAccessDenied);
    Drop(it);
    return 0;
  }

  static int RenameNoReplace(const std::string& from, const std::string& to) {
    std::string f = MemoryHost::Canonical(from);
    std::string t = MemoryHost::Canonical(to);
    if (int code = Enter(HostCall::kRename, f)) return code;
    if (!WayExists(from) || !WayExists(to)) return Failed(io_code::kPathNotFound);
    MemoryHost& h = H();
    auto source = h.entries_.find(f);
    if (source == h.entries_.end()) return Failed(io_code::kFileNotFound);
    if (h.entries_.count(t) != 0) return Failed(io_code::kAccessDenied);
    auto parent = h.entries_.find(Parent(t));
    if (parent == h.entries_.end() || !parent->second.directory) {
      return Failed(io_code::kPathNotFound);
    }
    MemoryHost::Entry moved = source->second;
    h.entries_.erase(source);
    ++h.erasures_;
    h.entries_[t] = moved;
    h.durability_.Renamed(f, t);
    for (auto& [handle, open] : h.open_) {
      if (open.path == f) open.path = t;
    }
    return 0;
  }

  static int Replace(const std::string& from, const std::string& to, HostHandle) {
    std::string f = MemoryHost::Canonical(from);
    std::string t = MemoryHost::Canonical(to);
    if (int code = Enter(HostCall::kReplace, f)) return code;
    if (!WayExists(from) || !WayExists(to)) return Failed(io_code::kPathNotFound);
    MemoryHost& h = H();
    auto source = h.entries_.find(f);
    if (source == h.entries_.end()) return Failed(io_code::kFileNotFound);
    if (source->second.directory) return Failed(io_code::kAccessDenied);
    auto parent = h.entries_.find(Parent(t));
    if (parent == h.entries_.end() || !parent->second.directory) {
      return Failed(io_code::kPathNotFound);
    }
    if (f == t) return 0;
    auto target = h.entries_.find(t);
    if (target != h.entries_.end()) {
      if (target->second.directory) return Failed(io_code::kAccessDenied);
      Keep(target->second);
    }
    MemoryHost::Entry moved = source->second;
    h.entries_.erase(source);
    ++h.erasures_;
    h.entries_[t] = moved;
    h.durability_.Renamed(f, t);
    for (auto& [handle, open] : h.open_) {
      if (open.path == f) open.path = t;
    }
    return 0;
  }

  static int Link(const std::string& from, const std::string& to) {
    std::string f = MemoryHost::Canonical(from);
    std::string t = MemoryHost::Canonical(to);
    if (int code = Enter(HostCall::kLink, f)) return code;
    if (!WayExists(from) || !WayExists(to)) return Failed(io_code::kPathNotFound);
    MemoryHost& h = H();
    auto source = h.entries_.find(f);
    if (source == h.entries_.end()) return Failed(io_code::kFileNotFound);
    if (source->second.directory) return Failed(io_code::kAccessDenied);
    if (h.entries_.count(t) != 0) return Failed(io_code::kAccessDenied);
    auto parent = h.entries_.find(Parent(t));
    if (parent == h.entries_.end() || !parent->second.directory) {
      return Failed(io_code::kPathNotFound);
    }
    // A copy with the same file number stands for the second name: the
    // program never writes a file that has two names.
    h.entries_[t] = source->second;
    h.durability_.Linked(f, t);
    return 0;
  }

  static int Duplicate(HostHandle handle, HostHandle* copy) {
    *copy = kNoHandle;
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kDuplicate, HandlePath(handle))) return code;
    auto it = h.open_.find(handle);
    if (it == h.open_.end()) return Failed(io_code::kFileNotOpen);
    MemoryHost::OpenFile duplicate = it->second;
    *copy = h.next_handle_++;
    h.open_[*copy] = duplicate;
    return 0;
  }

  static int Sync(HostHandle handle) {
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kSync, HandlePath(handle))) return code;
    auto it = h.open_.find(handle);
    if (it == h.open_.end()) return Failed(io_code::kFileNotOpen);
    if (const MemoryHost::Entry* entry = OpenEntry(it->second, false)) {
      h.durability_.FileFlushed(entry->file_id, entry->bytes);
    }
    return 0;
  }

  static int SyncDirectory(const std::string& path) {
    std::string p = MemoryHost::Canonical(path);
    if (int code = Enter(HostCall::kSyncDirectory, p)) return code;
    auto it = H().entries_.find(p);
    if (!WayExists(path) || it == H().entries_.end() || !it->second.directory) {
      return Failed(io_code::kPathNotFound);
    }
    H().durability_.DirectoryFlushed(p);
    return 0;
  }

  static int RemoveStale(const std::string& path) {
    std::string p = MemoryHost::Canonical(path);
    if (int code = Enter(HostCall::kRemoveStale, p)) return code;
    if (!WayExists(path)) return 0;
    auto it = H().entries_.find(p);
    if (it == H().entries_.end()) return 0;
    if (it->second.directory) return Failed(io_code::kAccessDenied);
    if (IsHeld(p)) return kHostHeld;
    Drop(it);
    return 0;
  }

  static int Discard(HostHandle handle, const std::string& path) {
    std::string p = MemoryHost::Canonical(path);
    MemoryHost& h = H();
    int code = Enter(HostCall::kDiscard, p);
    if (code == 0) {
      auto it = h.entries_.find(p);
      if (it != h.entries_.end() && !it->second.directory) Drop(it);
    }
    // The handle is closed whatever becomes of the file.
    h.open_.erase(handle);
    return code;
  }

  static bool MayCreateIn(const std::string& directory) {
    if (!WayExists(directory)) return false;
    auto it = H().entries_.find(MemoryHost::Canonical(directory));
    return it != H().entries_.end() && it->second.directory && !it->second.read_only;
  }

  static HostHandle StandardStream(HostStream stream) { return static_cast<HostHandle>(stream); }

  // The words of a small DOS for its codes; the working directory is the
  // tree's root.
  static std::string CodeText(int code) {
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

  static std::string ReasonText(HostReason reason) {
    switch (reason) {
      case HostReason::kLastFailure:
        return CodeText(H().last_failure_);
      case HostReason::kNotFound:
        return CodeText(io_code::kFileNotFound);
      case HostReason::kPathNotFound:
        return CodeText(io_code::kPathNotFound);
      case HostReason::kIsDirectory:
        return "is a directory";
      case HostReason::kReadOnly:
        break;
    }
    return "read-only";
  }

  static std::string FullPath(const std::string& path) { return "/" + MemoryHost::Canonical(path); }
  static bool OutputIsTerminal() { return H().output_terminal_; }
  static bool KeyboardIsTerminal() { return H().keyboard_terminal_; }

  static int KeyPoll() {
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kKeyPoll, "")) return code;
    ++h.polls_;
    if (h.stdin_next_ >= h.stdin_bytes_.size()) return kKeyboardFinished;
    if (h.polls_ < h.key_from_poll_) return kNoKey;
    return static_cast<unsigned char>(h.stdin_bytes_[h.stdin_next_++]);
  }

  static int KeyRead() {
    MemoryHost& h = H();
    if (int code = Enter(HostCall::kKeyRead, "")) return code;
    if (h.stdin_next_ >= h.stdin_bytes_.size()) return kKeyboardFinished;
    return static_cast<unsigned char>(h.stdin_bytes_[h.stdin_next_++]);
  }

  static void DiscardTypedInput() {
    MemoryHost& h = H();
    ++h.discards_;
    h.stdin_next_ = h.stdin_bytes_.size();
  }

  static void ConsoleStart() {}
  static void ConsoleRestore() {}

  static StopRequest TakeStopRequest() {
    MemoryHost& h = H();
    ++h.stop_calls_;
    if (h.arrived_.empty()) return StopRequest();
    StopRequest request = h.arrived_.front();
    h.arrived_.erase(h.arrived_.begin());
    if (h.arrived_.empty()) h.stop_flag_.store(0);
    return request;
  }

  static const std::atomic<int>* StopRequestFlag() { return &H().stop_flag_; }

  static ClockReading ReadClock() { return H().clock_; }
  static std::int64_t MonotonicNs() {
    MemoryHost& h = H();
    if (h.monotonic_clock_) return h.monotonic_clock_();
    h.now_ns_ += h.tick_ns_;
    return h.now_ns_;
  }

  static std::vector<std::string> Arguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
  }

  static void PrepareStandardStreams() {}

  static void EndProcess(int exit_code) { throw MemoryRunEnded{exit_code, 0}; }
  static void EndBySignal(int signal_number) {
    throw MemoryRunEnded{128 + signal_number, signal_number};
  }

  static constexpr HostCalls kCalls{
      Inspect,        ListDirectory,      Open,
      Read,           Write,              Close,
      Length,         Erase,              RenameNoReplace,
      Replace,        Link,               Duplicate,
      Sync,           SyncDirectory,      RemoveStale,
      Discard,        MayCreateIn,        StandardStream,
      ReasonText,     FullPath,
      OutputIsTerminal, KeyboardIsTerminal, KeyPoll,
      KeyRead,        DiscardTypedInput,  ConsoleStart,
      ConsoleRestore, TakeStopRequest,    StopRequestFlag,
      ReadClock,      MonotonicNs,        Arguments,
      PrepareStandardStreams, EndProcess, EndBySignal,
  };
};

MemoryHost::MemoryHost() {
  if (g_active != nullptr) std::abort();
  g_active = this;
  entries_[""] = Entry{true, false, {}, 0};
}

MemoryHost::~MemoryHost() { g_active = nullptr; }

const HostCalls& MemoryHost::Calls() const { return MemoryHostAccess::kCalls; }


std::string MemoryHost::Canonical(const std::string& path) {
  if (IsCanonical(path)) return path;
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (part == "..") {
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
    if (durability_started_) durability_.Made(p, entry.file_id);
    entry.bytes = std::move(bytes);
    return;
  }
  if (durability_started_) durability_.Keep(it->second.file_id, it->second.bytes);
  it->second.bytes = std::move(bytes);
}

void MemoryHost::SetReadOnly(const std::string& path, bool read_only) {
  auto it = entries_.find(Canonical(path));
  if (it != entries_.end()) it->second.read_only = read_only;
}

void MemoryHost::Remove(const std::string& path) {
  std::string p = Canonical(path);
  for (auto it = entries_.begin(); it != entries_.end();) {
    bool inside = it->first == p || (it->first.size() > p.size() &&
                                     it->first.compare(0, p.size(), p) == 0 &&
                                     it->first[p.size()] == '/');
    if (inside && !it->first.empty()) {
      if (durability_started_ && !it->second.directory) {
        durability_.Keep(it->second.file_id, it->second.bytes);
        durability_.Erased(it->first);
      }
      it = entries_.erase(it);
      ++erasures_;
    } else {
      ++it;
    }
  }
}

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
  ++erasures_;
  entries_[""] = Entry{true, false, {}, 0};
  for (const auto& [path, entry] : tree) {
    entries_[path] = Entry{entry.directory, entry.read_only, entry.bytes, entry.file_id};
    if (entry.file_id >= next_file_id_) next_file_id_ = entry.file_id + 1;
  }
  durability_started_ = false;
}

FileTree MemoryHost::AfterPowerCut(std::size_t kept) const {
  return durability_.AfterPowerCut(Tree(), kept);
}

int MemoryHost::OpenHandles() const { return static_cast<int>(open_.size()); }

void MemoryHost::SetHeldByAnotherRun(const std::string& path, bool held) {
  if (held) {
    held_by_other_[Canonical(path)] = true;
  } else {
    held_by_other_.erase(Canonical(path));
  }
}

void MemoryHost::SetStandardInput(const std::string& bytes, int from_poll) {
  stdin_bytes_ = bytes;
  stdin_next_ = 0;
  key_from_poll_ = from_poll;
}

void MemoryHost::RequestStopAt(int nth, StopRequest request) { stop_requests_[nth] = request; }

void MemoryHost::RequestStopNext(StopRequest request) {
  arrived_.push_back(request);
  stop_flag_.store(1);
}

void MemoryHost::FailCall(HostCall call, int nth, int code, const std::string& path) {
  triggers_.push_back(Trigger{call, nth, path.empty() ? path : Canonical(path), code, {}, 0});
}

void MemoryHost::BeforeCall(HostCall call, int nth, std::function<void(MemoryHost&)> action,
                            const std::string& path) {
  triggers_.push_back(
      Trigger{call, nth, path.empty() ? path : Canonical(path), 0, std::move(action), 0});
}

void MemoryHost::DisarmCalls() {
  // Marked, not erased: an action may run from inside the loop over them.
  for (Trigger& t : triggers_) t.disarmed = true;
}

int MemoryHost::CallCount(HostCall call) const { return counts_[static_cast<std::size_t>(call)]; }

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
