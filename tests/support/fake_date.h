// A program run as if it were another day: libfaketime preloaded into it,
// with FAKETIME naming the moment its clock starts from. The programs have
// no switch or variable for the date; this is how every test gives them one.
//
//   ChildOptions options;
//   options.fake_date = "1996-05-03 12:00:00";  // see support/child_process.h
//
// libfaketime itself (Debian 12's 0.9.10) makes two entries in /dev/shm named
// after the process id, faketime_shm_<pid> and sem.faketime_sem_<pid>, and
// removes them when the process exits normally. A process that is killed,
// ends by a signal or replaces itself by exec (a shell's `exec`, valgrind's
// launcher) leaves them behind; the child-process code removes those its
// child left. A pair that is already there when a process starts does it no
// harm: libfaketime then goes without (only the faketime wrapper fails on
// it).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The path of libfaketime.so.1; "" when it is not installed.
std::string LibFaketimePath();

// The environment entries that run a program on `date` ("YYYY-MM-DD
// hh:mm:ss", local time of the program's TZ): LD_PRELOAD naming libfaketime
// and FAKETIME="@<date>", so that the program's clock starts at that moment
// and runs on from there, NO_FAKE_STAT=1: files keep their times (faked
// ones make fontconfig under wine take its caches for stale and write them
// anew on every run), and DONT_FAKE_MONOTONIC=1: the monotonic clock stays
// the system's (wine measures a timed wait's end on it, in the program and
// in the wine server, which libfaketime does not reach: with a faked one a
// Windows program's pause, such as a wait for another run to let go of the
// bulletin, never ends). Empty when libfaketime is not installed.
std::vector<std::string> FakeDateEnvironment(const std::string& date);

// Where libfaketime's entries for a process are: these prefixes followed by
// the process id in decimal.
inline constexpr const char* kFakeDateEntryPrefixes[] = {"/dev/shm/faketime_shm_",
                                                         "/dev/shm/sem.faketime_sem_"};

// The two entries libfaketime makes for the process `pid`, as paths.
std::vector<std::string> FakeDateEntries(pid_t pid);
