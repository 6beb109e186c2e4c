// The one interface between the program and the operating system.
//
// Everything above it keeps the DOS rules (the pending I/O result, text-file
// buffering, record files, name cutting and case-insensitive lookup, the
// read-only mapping, the console's line model) and never calls the system
// itself. A host is an object whose members are the calls, handed to a run
// when it starts: the real one of the system the program is built for
// (posix/, win32/), or an in-memory one for tests and fuzzing, alone or
// inside a wrapper that changes some of its calls (host_wrapper.h).
//
// Paths given to a host are host paths: the bytes of the names as the board
// spells them, with '/' between components ("bbs/mwork/users.dat",
// "/srv/board/BDAY.TXT", "C:/BBS/BDAY.TXT"). The host converts them to its
// own form (a Windows host turns the code-page-437 bytes into UTF-16).
//
// Results: a file call returns a HostResult: its code, 0 on success or the
// DOS error code of the failure (2 file not found, 3 path not found, 5
// access denied, 100 read fault, 101 write fault, ...), mapped from the
// system's error at the host and nowhere else, or one of the values below;
// and for a failure the system's words for it, taken where it failed. A
// host keeps nothing of a call once it has returned.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/clock_reading.h"

// A file the host opened: a descriptor, or a Windows HANDLE's value.
using HostHandle = std::intptr_t;
inline constexpr HostHandle kNoHandle = -1;

// The call was interrupted before it did anything (a signal arrived): the
// caller checks for a stop request and tries again.
inline constexpr int kHostInterrupted = -1;

// Returned by Link when the file system has no second names for a file (a
// FAT partition: the caller moves the file instead).
inline constexpr int kHostUnsupported = -2;

// Returned for a file that another live run holds (see kCreateNew): the
// file is that run's, and is left alone; and by Link for a file that
// another program keeps open (see Erase).
inline constexpr int kHostHeld = -3;

// The result of a file call: `code` as above, and for a failure (code > 0)
// the system's own words for it, as the standard-error line tells them
// ("Permission denied", "Access is denied."). `why` is empty otherwise.
struct HostResult {
  int code = 0;
  std::string why;
};

// What opening a file asks for.
enum class HostOpenMode {
  kRead,       // an existing file, read only
  kReadWrite,  // an existing file, read and write; never created or emptied
  kCreate,     // write only; created, or emptied when it exists
  // Write only; made anew, and held by this run until every handle on it is
  // closed: refused (5) when an entry of that name exists, of any kind (a
  // symbolic link is never followed); kHostHeld when another run took hold
  // of the new file first (it is that run's to remove).
  kCreateNew,
};

// What a directory entry is, as far as the DOS rules care.
struct HostEntry {
  bool exists = false;     // an entry of that name exists (of any kind)
  bool directory = false;  // it is a directory
  bool read_only = false;  // it carries the DOS read-only attribute: on POSIX
                           // the owner's write bit is clear, on Windows
                           // FILE_ATTRIBUTE_READONLY is set
};

// The standard streams.
enum class HostStream { kInput = 0, kOutput = 1, kError = 2 };

// What KeyPoll gives besides a key byte (0 to 255).
inline constexpr int kNoKey = -1;             // no key is waiting
inline constexpr int kKeyboardFinished = -2;  // the input has ended or is closed

// A condition the DOS rules found themselves before any call was made, for
// the line a run writes on standard error in the system's words (a call
// that failed gives its own words in its HostResult).
enum class HostReason {
  kNotFound,      // no entry of that name
  kPathNotFound,  // a folder on the way is missing, or is a file
  kIsDirectory,   // a folder where a file is wanted
  kReadOnly,      // the file carries the DOS read-only attribute
};

// An asynchronous request to stop the run, noticed by the host (Ctrl-C or
// Ctrl-Break; a stop signal or a close, logoff or shutdown event).
enum class StopKind { kNone, kBreak, kStop };
struct StopRequest {
  StopKind kind = StopKind::kNone;
  int signal_number = 0;  // kStop: the host's number for it, given back to EndBySignal
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // --- Files -------------------------------------------------------------
  // Describes the entry at `path`. An entry that does not exist is not a
  // failure: `entry->exists` is false and the result 0.
  virtual HostResult Inspect(const std::string& path, HostEntry* entry) = 0;
  // The names in the directory ("" is the working directory), without "."
  // and "..", in no particular order.
  virtual HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  virtual HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) = 0;
  // Reads up to `count` bytes; `*got` is 0 at the end of the file.
  virtual HostResult Read(HostHandle handle, unsigned char* into, std::size_t count,
                          std::size_t* got) = 0;
  // Writes up to `count` bytes; `*written` may be less than `count`.
  virtual HostResult Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                           std::size_t* written) = 0;
  virtual HostResult Close(HostHandle handle) = 0;
  // The file's length in bytes now.
  virtual HostResult Length(HostHandle handle, std::int64_t* bytes) = 0;
  //
  // On Windows a file that another program has open without letting it be
  // erased (another run that has just put its own bulletin in place and not
  // yet closed it, a reader) can be neither renamed nor erased. Erase,
  // Replace and Link wait for such a file to be let go, a few seconds at
  // most, before they fail: Erase and Replace with 5 and Windows' reason.
  virtual HostResult Erase(const std::string& path) = 0;
  // Renames `from` to `to` in one step, replacing the file that `to` names
  // (never a directory). `held` is kNoHandle, or a handle of this run that
  // holds `from` (kCreateNew): a Windows host renames the file through it,
  // since a held file is not shared.
  virtual HostResult Replace(const std::string& from, const std::string& to, HostHandle held) = 0;
  // A second name for the file `from` (fails when `to` exists);
  // kHostUnsupported on a file system without second names. kHostHeld
  // (Windows) when another program keeps `from` open without letting it be
  // renamed or erased: a second name that could not be removed again is not
  // made. kHostInterrupted when a stop request ends that wait, with nothing
  // made.
  virtual HostResult Link(const std::string& from, const std::string& to) = 0;
  // A second handle on the file open at `handle`: it holds the file as
  // `handle` does, also once `handle` is closed.
  virtual HostResult Duplicate(HostHandle handle, HostHandle* copy) = 0;
  // Makes what was written to the file reach the disk. 0 where the file
  // system has no such flush.
  virtual HostResult Sync(HostHandle handle) = 0;
  // Makes the changes of the directory's names (made, erased, renamed)
  // reach the disk ("" is the working directory). 0 where the system has no
  // such flush.
  virtual HostResult SyncDirectory(const std::string& path) = 0;
  // Erases what stands at `path` (a file left by a run that was killed, or
  // anything else but a directory), unless a live run holds it: kHostHeld
  // then. An entry that is not there is no failure.
  virtual HostResult RemoveStale(const std::string& path) = 0;
  // Erases `path`, a file this run made and holds at `handle` (kCreateNew),
  // and closes the handle.
  virtual HostResult Discard(HostHandle handle, const std::string& path) = 0;
  // True when the running user may create a file in the directory ("" is
  // the working directory). Asked by the board check only; creates nothing.
  virtual bool MayCreateIn(const std::string& directory) = 0;
  // True when the running user may take the entry at `path` from its name:
  // rename it, or put another file in its place, as far as the entry and
  // its folder's rules decide (the folder's own write permission is
  // MayCreateIn's). False for another account's file in a folder with the
  // sticky bit (POSIX), or a file whose security grants no delete (Windows);
  // true when there is no such entry. Asked by the board check only;
  // changes nothing.
  virtual bool MayReplace(const std::string& path) = 0;
  // The handle of a standard stream (never closed by the program).
  virtual HostHandle StandardStream(HostStream stream) = 0;

  // --- Failure reasons ---------------------------------------------------
  // The system's own words for `reason`, what it says of such a file ("No
  // such file or directory", "The system cannot find the file specified.").
  virtual std::string ReasonText(HostReason reason) = 0;
  // `path` in full, as the system spells it ("" is the working directory):
  //   "C:/BBS/TXT/BDAY.ANS" -> "/srv/bbs/C:/BBS/TXT/BDAY.ANS" (POSIX),
  //                            "C:\BBS\TXT\BDAY.ANS" (Windows)
  virtual std::string FullPath(const std::string& path) = 0;

  // --- Console and keyboard ----------------------------------------------
  // True when standard output is a terminal (a console on Windows).
  virtual bool OutputIsTerminal() = 0;
  // True when standard input is a terminal keyboard.
  virtual bool KeyboardIsTerminal() = 0;
  // Takes a key without waiting: its byte, kNoKey or kKeyboardFinished. A
  // run in the background of a terminal never reads it.
  virtual int KeyPoll() = 0;
  // Drops whatever else was typed (the rest of an arrow key's bytes).
  virtual void DiscardTypedInput() = 0;
  // Takes over the console for the run: break and stop requests are noticed
  // from here on, and a terminal keyboard in the foreground is switched to
  // single keys without echo. Called once, first.
  virtual void ConsoleStart() = 0;
  // Gives the terminal back as it was found. Safe to call more than once.
  virtual void ConsoleRestore() = 0;
  // Names the file that a crash which the host catches to give the
  // terminal back (a fatal signal) erases before the process ends: the new
  // bulletin's temporary file while it has not taken its name, so that the
  // crash leaves the board as a stop would. "" names none; each call
  // replaces the one before. A host that catches no crash keeps nothing.
  virtual void EraseOnCrash(const std::string& path) = 0;
  // The stop request noticed since the last call, taken (kind kNone if none).
  virtual StopRequest TakeStopRequest() = 0;
  // A word that is set (non-zero) as a break or stop request arrives, from
  // the signal handler or the console's control thread, and cleared by the
  // TakeStopRequest that takes the last one. The console loads it at its
  // checkpoints and asks TakeStopRequest only when it is set: a check
  // costs a load while nothing waits. Valid for the whole process.
  virtual const std::atomic<int>* StopRequestFlag() = 0;

  // --- Clock -------------------------------------------------------------
  // Today's local date, weekday included, in one reading.
  virtual ClockReading ReadClock() = 0;
  // A clock that only moves forward, in nanoseconds.
  virtual std::int64_t MonotonicNs() = 0;

  // --- Process -----------------------------------------------------------
  // The command line (the program's name, then its arguments) in the bytes
  // of host paths: POSIX gives argv as it is; Windows takes the wide command
  // line, so that a name in any script reaches the program whole, in code
  // page 437 (a character code page 437 lacks becomes '?').
  virtual std::vector<std::string> Arguments(int argc, const char* const* argv) = 0;
  // Before anything else: a closed standard input or error is opened on the
  // null device, so that no file the program opens takes its place.
  virtual void PrepareStandardStreams() = 0;
  // Ends the process with `exit_code`. Does not return (an in-memory host
  // unwinds to the harness that started the run).
  virtual void EndProcess(int exit_code) = 0;
  // Ends the process by the stop request's signal, as its default action
  // would. Does not return.
  virtual void EndBySignal(int signal_number) = 0;
};

// The real host of the system the program is built for: the process has one.
Host& SystemHost();
