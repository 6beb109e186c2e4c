// The host of a POSIX system (Linux): files through descriptors, the
// terminal through termios, break and stop requests through signals.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/dos_error_code.h"
#include "host/posix/dos_errno.h"

// The process's one POSIX host (SystemHost): the signals and the terminal it
// takes over are the process's.
class PosixHost final : public Host {
 public:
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
  void EraseOnCrash(const std::string& path) override;
  StopRequest TakeStopRequest() override;
  const std::atomic<int>* StopRequestFlag() override;
  ClockReading ReadClock() override;
  std::int64_t MonotonicNs() override;
  std::vector<std::string> Arguments(int argc, const char* const* argv) override;
  void PrepareStandardStreams() override;
  void EndProcess(int exit_code) override;
  void EndBySignal(int signal_number) override;
};

namespace {

// --- Files -----------------------------------------------------------------

// A call failed: its DOS code, with the system's words for errno.
HostResult FailedCall(IoOperation operation) {
  int error = errno;
  return HostResult{DosCodeFromErrno(error, operation), std::strerror(error)};
}

// True when `fd` and `path` are the same file: the entry at `path` is the
// one the descriptor has open.
bool SameFile(int fd, const std::string& path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Takes an exclusive flock on `fd` without waiting: false when another
// open file holds one. A file system without such locks holds nothing, and
// lets it be taken.
bool TakeHold(int fd) {
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 || errno != EWOULDBLOCK;
}

// A run holds a file it made with kCreateNew by an exclusive flock on it.
// The new file is taken hold of right after it is made; another run that
// found it in between (and took it for one left by a killed run) holds it
// then, or has already put its own file in its place.
HostResult CreateAndHold(const std::string& path, HostHandle* handle) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return FailedCall(IoOperation::kOpen);
  if (!TakeHold(fd) || !SameFile(fd, path)) {
    close(fd);
    return HostResult{kHostHeld, {}};
  }
  *handle = fd;
  return HostResult{};
}











// A file system that cannot flush (EINVAL, ENOTSUP) has nothing to flush.
HostResult SyncDescriptor(int fd) {
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EINVAL || errno == ENOTSUP) return HostResult{};
  return FailedCall(IoOperation::kWrite);
}







// --- Failure reasons -----------------------------------------------------------



// --- Console and keyboard ----------------------------------------------------

volatile sig_atomic_t g_break_requested = 0;
volatile sig_atomic_t g_stop_signal = 0;
// Set by the handlers after the request itself, cleared by TakeStopRequest
// before it looks: a request that arrives meanwhile sets it again.
std::atomic<int> g_request_waiting{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store to it");

struct TerminalMode {
  bool changed = false;
  struct termios saved = {};
};
TerminalMode g_terminal;

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }




void RestoreTerminalMode() {
  if (!g_terminal.changed) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.saved);
  g_terminal.changed = false;
}

void OnBreak(int) {
  g_break_requested = 1;
  g_request_waiting.store(1);
}
void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
  g_request_waiting.store(1);
}

// The file a crash erases (EraseOnCrash), kept where the signal handler can
// read it without allocating; the flag says whether the buffer names one.
char g_erase_on_crash[4096];
volatile sig_atomic_t g_erase_on_crash_set = 0;

// A crash still gives the terminal back before the process ends, and drops
// the new bulletin that has not taken its name.
void OnFatalSignal(int signal_number) {
  if (g_erase_on_crash_set) unlink(g_erase_on_crash);
  if (g_terminal.changed) tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.saved);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;  // no SA_RESTART: a blocked read returns
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void SetTerminalModeForRun() {
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  g_terminal.saved = mode;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) g_terminal.changed = true;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (!g_terminal.changed) return;
  for (int fatal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) Handle(fatal, OnFatalSignal);
}




// --- Clock -------------------------------------------------------------------



// --- Process -----------------------------------------------------------------






}  // namespace

HostResult PosixHost::Inspect(const std::string& path, HostEntry* entry) {
  *entry = HostEntry();
  struct stat info;
  int result;
  do {
    result = lstat(path.c_str(), &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // No entry of that name, or a file where a directory should be: the
    // entry is not there. Anything else (no permission to look, a disk
    // fault) leaves it unknown.
    if (errno == ENOENT || errno == ENOTDIR) return HostResult{};
    return FailedCall(IoOperation::kOpen);
  }
  entry->exists = true;
  // The kind and the attribute are those of what a link points to.
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0) return HostResult{};
  entry->directory = S_ISDIR(info.st_mode);
  // The owner's write bit stands for the absence of DOS's read-only
  // attribute; root is held to it too.
  entry->read_only = (info.st_mode & S_IWUSR) == 0;
  return HostResult{};
}

HostResult PosixHost::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return FailedCall(IoOperation::kOpen);
  while (const dirent* entry = readdir(dir)) {
    std::string name(entry->d_name);
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  closedir(dir);
  return HostResult{};
}

HostResult PosixHost::Open(const std::string& path, HostOpenMode mode, HostHandle* handle) {
  *handle = kNoHandle;
  int flags = O_CLOEXEC;
  switch (mode) {
    case HostOpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case HostOpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case HostOpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case HostOpenMode::kCreateNew:
      return CreateAndHold(path, handle);
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return FailedCall(IoOperation::kOpen);
  // Files opened for reading are read once from start to end: the kernel
  // may read further ahead. A file system that takes no advice reads as it
  // would anyway.
  if (mode == HostOpenMode::kRead) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  *handle = fd;
  return HostResult{};
}

HostResult PosixHost::Read(HostHandle handle, unsigned char* into, std::size_t count,
                           std::size_t* got) {
  ssize_t result = read(static_cast<int>(handle), into, count);
  if (result < 0) {
    *got = 0;
    return FailedCall(IoOperation::kRead);
  }
  *got = static_cast<std::size_t>(result);
  return HostResult{};
}

HostResult PosixHost::Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                            std::size_t* written) {
  ssize_t result = write(static_cast<int>(handle), bytes, count);
  if (result < 0) {
    *written = 0;
    return FailedCall(IoOperation::kWrite);
  }
  *written = static_cast<std::size_t>(result);
  return HostResult{};
}

HostResult PosixHost::Close(HostHandle handle) {
  // Linux closes the descriptor even when close() reports EINTR.
  if (close(static_cast<int>(handle)) != 0 && errno != EINTR) return FailedCall(IoOperation::kClose);
  return HostResult{};
}

HostResult PosixHost::Length(HostHandle handle, std::int64_t* bytes) {
  struct stat info;
  if (fstat(static_cast<int>(handle), &info) != 0) {
    *bytes = 0;
    return FailedCall(IoOperation::kRead);
  }
  *bytes = static_cast<std::int64_t>(info.st_size);
  return HostResult{};
}

HostResult PosixHost::Erase(const std::string& path) {
  int result;
  do {
    result = unlink(path.c_str());
  } while (result != 0 && errno == EINTR);
  return result == 0 ? HostResult{} : FailedCall(IoOperation::kErase);
}

HostResult PosixHost::Replace(const std::string& from, const std::string& to, HostHandle) {
  int result;
  do {
    result = rename(from.c_str(), to.c_str());
  } while (result != 0 && errno == EINTR);
  return result == 0 ? HostResult{} : FailedCall(IoOperation::kRename);
}

HostResult PosixHost::Link(const std::string& from, const std::string& to) {
  int result;
  do {
    result = link(from.c_str(), to.c_str());
  } while (result != 0 && errno == EINTR);
  if (result == 0) return HostResult{};
  // A FAT partition answers EPERM; others have no such call, or no more
  // names for the file.
  if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
    return HostResult{kHostUnsupported, {}};
  }
  return FailedCall(IoOperation::kRename);
}

HostResult PosixHost::Duplicate(HostHandle handle, HostHandle* copy) {
  int fd = fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *copy = kNoHandle;
    return FailedCall(IoOperation::kOpen);
  }
  *copy = fd;
  return HostResult{};
}

HostResult PosixHost::Sync(HostHandle handle) { return SyncDescriptor(static_cast<int>(handle)); }

HostResult PosixHost::SyncDirectory(const std::string& path) {
  int fd = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FailedCall(IoOperation::kOpen);
  HostResult result = SyncDescriptor(fd);
  close(fd);
  return result;
}

HostResult PosixHost::RemoveStale(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) {
    return errno == ENOENT ? HostResult{} : FailedCall(IoOperation::kErase);
  }
  if (S_ISDIR(named.st_mode)) return HostResult{io_code::kAccessDenied, std::strerror(EISDIR)};
  // What no run can hold (a link, a pipe, a device) is erased as it is.
  // A file is opened without following links or waiting, checked to be the
  // entry at `path`, and erased only while this run holds it in turn.
  int held = -1;
  if (S_ISREG(named.st_mode)) {
    held = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) return errno == ENOENT ? HostResult{} : FailedCall(IoOperation::kErase);
    if (!TakeHold(held) || !SameFile(held, path)) {
      close(held);
      return HostResult{kHostHeld, {}};
    }
  }
  HostResult result;
  if (unlink(path.c_str()) != 0 && errno != ENOENT) result = FailedCall(IoOperation::kErase);
  if (held >= 0) close(held);
  return result;
}

HostResult PosixHost::Discard(HostHandle handle, const std::string& path) {
  // Erased while still held, so that no other run takes the name for one
  // left behind and makes a file of its own there first.
  HostResult erased = Erase(path);
  HostResult closed = Close(handle);
  return erased.code != 0 ? erased : closed;
}

bool PosixHost::MayCreateIn(const std::string& directory) {
  return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

// In a folder with the sticky bit only the file's owner, the folder's
// owner and root may rename or remove an entry, and so put another file in
// its place: there a bulletin left by a run as root is out of the board
// account's reach.
bool PosixHost::MayReplace(const std::string& path) {
  struct stat entry;
  if (lstat(path.c_str(), &entry) != 0) return true;  // nothing there to keep
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat holder;
  if (stat(folder.c_str(), &holder) != 0 || (holder.st_mode & S_ISVTX) == 0) return true;
  uid_t self = geteuid();
  return self == 0 || entry.st_uid == self || holder.st_uid == self;
}

HostHandle PosixHost::StandardStream(HostStream stream) { return static_cast<HostHandle>(stream); }

std::string PosixHost::ReasonText(HostReason reason) {
  switch (reason) {
    case HostReason::kNotFound:
    case HostReason::kPathNotFound:
      return std::strerror(ENOENT);
    case HostReason::kIsDirectory:
      return std::strerror(EISDIR);
    case HostReason::kReadOnly:
      break;
  }
  return "read-only (no write permission for its owner)";
}

std::string PosixHost::FullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string directory(4096, '\0');
  if (getcwd(directory.data(), directory.size()) == nullptr) return path;
  directory.resize(std::strlen(directory.c_str()));
  if (path.empty()) return directory;
  return directory == "/" ? "/" + path : directory + "/" + path;
}

bool PosixHost::OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool PosixHost::KeyboardIsTerminal() { return isatty(STDIN_FILENO) == 1; }

int PosixHost::KeyPoll() {
  // A run in the background of a terminal never reads it: that would stop it.
  if (KeyboardIsTerminal() && !InForeground()) return kNoKey;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, 0);
  if (ready < 0) return errno == EINTR ? kNoKey : kKeyboardFinished;
  if (ready == 0) return kNoKey;
  if (input.revents & POLLNVAL) return kKeyboardFinished;
  unsigned char key;
  ssize_t got = read(STDIN_FILENO, &key, 1);
  if (got == 1) return key;
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) return kKeyboardFinished;
  return kNoKey;
}

void PosixHost::DiscardTypedInput() { tcflush(STDIN_FILENO, TCIFLUSH); }

void PosixHost::ConsoleStart() {
  g_break_requested = 0;
  g_stop_signal = 0;
  g_request_waiting.store(0);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGXFSZ, SIG_IGN);
  Handle(SIGTTOU, SIG_IGN);
  Handle(SIGINT, OnBreak);
  for (int stop : {SIGTERM, SIGHUP, SIGQUIT}) Handle(stop, OnStopSignal);
  if (KeyboardIsTerminal() && InForeground()) SetTerminalModeForRun();
}

StopRequest PosixHost::TakeStopRequest() {
  g_request_waiting.store(0);
  StopRequest request;
  if (g_stop_signal != 0) {
    request.kind = StopKind::kStop;
    request.signal_number = g_stop_signal;
    g_stop_signal = 0;
  } else if (g_break_requested) {
    request.kind = StopKind::kBreak;
    g_break_requested = 0;
  }
  // A break that came with a stop waits for the next call.
  if (g_stop_signal != 0 || g_break_requested) g_request_waiting.store(1);
  return request;
}

const std::atomic<int>* PosixHost::StopRequestFlag() { return &g_request_waiting; }

ClockReading PosixHost::ReadClock() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  return ClockReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

std::int64_t PosixHost::MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::vector<std::string> PosixHost::Arguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PosixHost::PrepareStandardStreams() {
  for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself.
    int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

void PosixHost::EndProcess(int exit_code) {
  RestoreTerminalMode();
  std::exit(exit_code);
}

void PosixHost::EndBySignal(int signal_number) {
  RestoreTerminalMode();
  std::fflush(nullptr);
  signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void PosixHost::ConsoleRestore() { RestoreTerminalMode(); }

void PosixHost::EraseOnCrash(const std::string& path) {
  g_erase_on_crash_set = 0;
  // The handler never sees the buffer half written: the flag goes up only
  // once the name is whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= sizeof g_erase_on_crash) return;
  std::memcpy(g_erase_on_crash, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_erase_on_crash_set = 1;
}

Host& SystemHost() {
  static PosixHost host;
  return host;
}
