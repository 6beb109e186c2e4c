// The one interface between the program and the operating system.
//
// Everything above it keeps the DOS rules (the pending I/O result, text-file
// buffering, record files, name cutting and case-insensitive lookup, the
// read-only mapping, the console's line model) and never calls the system
// itself. A host is a table of plain functions chosen once when a run starts:
// the real one of the system the program is built for (posix/, win32/), or
// an in-memory one for tests and fuzzing.
//
// Paths given to a host are host paths: the bytes of the names as the board
// spells them, with '/' between components ("bbs/mwork/users.dat",
// "/srv/board/BDAY.TXT", "C:/BBS/BDAY.TXT"). The host converts them to its
// own form (a Windows host turns the code-page-437 bytes into UTF-16).
//
// Results: a host call that can fail returns 0 on success or the DOS error
// code of the failure (2 file not found, 3 path not found, 5 access denied,
// 100 read fault, 101 write fault, ...), mapped from the system's error at
// the host and nowhere else; or one of the two values below.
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

// Returned by rename_no_replace when the file system cannot rename without
// replacing (the caller falls back to link and erase), and by link when it
// has no second names for a file (a FAT partition: the caller moves the
// file instead).
inline constexpr int kHostUnsupported = -2;

// Returned for a file that another live run holds (see kCreateNew): the
// file is that run's, and is left alone.
inline constexpr int kHostHeld = -3;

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

// What key_poll and key_read give besides a key byte (0 to 255).
inline constexpr int kNoKey = -1;             // no key is waiting
inline constexpr int kKeyboardFinished = -2;  // the input has ended or is closed

// Why a file operation failed, for the line a run writes on standard error:
// the error of a host call that failed, or a condition the DOS rules found
// themselves before any call was made.
enum class HostReason {
  kLastFailure,   // the error of the host's last call that failed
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
  int signal_number = 0;  // kStop: the host's number for it, given back to end_by_signal
};

struct HostCalls {
  // --- Files -------------------------------------------------------------
  // Describes the entry at `path`. An entry that does not exist is not a
  // failure: `entry->exists` is false and the result 0.
  int (*inspect)(const std::string& path, HostEntry* entry);
  // The names in the directory ("" is the working directory), without "."
  // and "..", in no particular order.
  int (*list_directory)(const std::string& path, std::vector<std::string>* names);
  int (*open)(const std::string& path, HostOpenMode mode, HostHandle* handle);
  // Reads up to `count` bytes; `*got` is 0 at the end of the file.
  int (*read)(HostHandle handle, unsigned char* into, std::size_t count, std::size_t* got);
  // Writes up to `count` bytes; `*written` may be less than `count`.
  int (*write)(HostHandle handle, const unsigned char* bytes, std::size_t count,
               std::size_t* written);
  int (*close)(HostHandle handle);
  // The file's length in bytes now.
  int (*length)(HostHandle handle, std::int64_t* bytes);
  int (*erase)(const std::string& path);
  // Renames; fails (5) when `to` exists, never replacing it.
  int (*rename_no_replace)(const std::string& from, const std::string& to);
  // Renames `from` to `to` in one step, replacing the file that `to` names
  // (never a directory). `held` is kNoHandle, or a handle of this run that
  // holds `from` (kCreateNew): a Windows host renames the file through it,
  // since a held file is not shared.
  int (*replace)(const std::string& from, const std::string& to, HostHandle held);
  // A second name for the file `from` (fails when `to` exists);
  // kHostUnsupported on a file system without second names.
  int (*link)(const std::string& from, const std::string& to);
  // A second handle on the file open at `handle`: it holds the file as
  // `handle` does, also once `handle` is closed.
  int (*duplicate)(HostHandle handle, HostHandle* copy);
  // Makes what was written to the file reach the disk. 0 where the file
  // system has no such flush.
  int (*sync)(HostHandle handle);
  // Makes the changes of the directory's names (made, erased, renamed)
  // reach the disk ("" is the working directory). 0 where the system has no
  // such flush.
  int (*sync_directory)(const std::string& path);
  // Erases what stands at `path` (a file left by a run that was killed, or
  // anything else but a directory), unless a live run holds it: kHostHeld
  // then. An entry that is not there is no failure.
  int (*remove_stale)(const std::string& path);
  // Erases `path`, a file this run made and holds at `handle` (kCreateNew),
  // and closes the handle.
  int (*discard)(HostHandle handle, const std::string& path);
  // True when the running user may create a file in the directory ("" is
  // the working directory). Asked by the board check only; creates nothing.
  bool (*may_create_in)(const std::string& directory);
  // The handle of a standard stream (never closed by the program).
  HostHandle (*standard_stream)(HostStream stream);

  // --- Failure reasons ---------------------------------------------------
  // The system's own words for `reason`: for kLastFailure the error of the
  // last call of this host that failed ("Permission denied", "Access is
  // denied."), for the others what the system says of such a file.
  std::string (*reason_text)(HostReason reason);
  // `path` in full, as the system spells it ("" is the working directory):
  //   "C:/BBS/TXT/BDAY.ANS" -> "/srv/bbs/C:/BBS/TXT/BDAY.ANS" (POSIX),
  //                            "C:\BBS\TXT\BDAY.ANS" (Windows)
  std::string (*full_path)(const std::string& path);

  // --- Console and keyboard ----------------------------------------------
  // True when standard output is a terminal (a console on Windows).
  bool (*output_is_terminal)();
  // True when standard input is a terminal keyboard.
  bool (*keyboard_is_terminal)();
  // Takes a key without waiting: its byte, kNoKey or kKeyboardFinished. A
  // run in the background of a terminal never reads it.
  int (*key_poll)();
  // Waits for a key: its byte, kKeyboardFinished, or kHostInterrupted when a
  // signal arrived first.
  int (*key_read)();
  // Drops whatever else was typed (the rest of an arrow key's bytes).
  void (*discard_typed_input)();
  // Takes over the console for the run: break and stop requests are noticed
  // from here on, and a terminal keyboard in the foreground is switched to
  // single keys without echo. Called once, first.
  void (*console_start)();
  // Gives the terminal back as it was found. Safe to call more than once.
  void (*console_restore)();
  // The stop request noticed since the last call, taken (kind kNone if none).
  StopRequest (*take_stop_request)();
  // A word that is set (non-zero) as a break or stop request arrives, from
  // the signal handler or the console's control thread, and cleared by the
  // take_stop_request that takes the last one. The console loads it at its
  // checkpoints and asks take_stop_request only when it is set: a check
  // costs a load while nothing waits. Valid for the whole process.
  const std::atomic<int>* (*stop_request_flag)();

  // --- Clock -------------------------------------------------------------
  // Today's local date, weekday included, in one reading.
  ClockReading (*read_clock)();
  // A clock that only moves forward, in nanoseconds.
  std::int64_t (*monotonic_ns)();

  // --- Process -----------------------------------------------------------
  // The command line (the program's name, then its arguments) in the bytes
  // of host paths: POSIX gives argv as it is; Windows takes the wide command
  // line, so that a name in any script reaches the program whole, in code
  // page 437 (a character code page 437 lacks becomes '?').
  std::vector<std::string> (*arguments)(int argc, const char* const* argv);
  // Before anything else: a closed standard input or error is opened on the
  // null device, so that no file the program opens takes its place.
  void (*prepare_standard_streams)();
  // Ends the process with `exit_code`. Does not return (an in-memory host
  // unwinds to the harness that started the run).
  void (*end_process)(int exit_code);
  // Ends the process by the stop request's signal, as its default action
  // would. Does not return.
  void (*end_by_signal)(int signal_number);
};

// The real host of the system the program is built for.
const HostCalls& SystemHost();
