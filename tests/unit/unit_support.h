// Small helpers shared by the unit tests: the test's memory host, a folder
// of it with file helpers, what standard output was given, and the exit
// code of a step's outcome. Every test runs in a DOS session of its
// own on a fresh memory host (session_per_test.cc); the few tests that need
// the real host and real folders use real_host_support.h.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_files.h"
#include "dos/io_result.h"
#include "dos/outcome.h"
#include "dos/session.h"
#include "dos/text_file.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "text/short_string.h"

namespace unit {

// The memory host the running test's session is on (session_per_test.cc):
// its file tree, standard streams, keyboard and clock.
MemoryHost& TestHost();

// A folder of the test's memory host, with file helpers: the test's board.
// Made empty by the constructor (a folder of that name that was there goes
// first), so that a table's cases can each take a fresh one.
//
//   unit::MemoryDir dir_;
//   dir_.Write("bday.txt", "old bulletin");
//   FileExists(dir_.Name("BDAY.TXT"));  // the DOS name "board/BDAY.TXT"
class MemoryDir {
 public:
  explicit MemoryDir(std::string path = "board") : path_(std::move(path)) {
    TestHost().Remove(path_);
    TestHost().MakeDirectory(path_);
  }
  MemoryDir(const MemoryDir&) = delete;
  MemoryDir& operator=(const MemoryDir&) = delete;

  const std::string& path() const { return path_; }

  // The host path of `name` inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // The same as a program text (a DOS name).
  Text Name(const std::string& name) const { return Text(std::string_view(Path(name))); }

  void Write(const std::string& name, const std::string& bytes) const {
    TestHost().WriteFile(Path(name), bytes);
  }

  // The file's bytes; "" when there is no such file.
  std::string Read(const std::string& name) const {
    return TestHost().ReadFile(Path(name)).value_or("");
  }

  bool Exists(const std::string& name) const { return TestHost().Exists(Path(name)); }

  // The names in the folder ("" is this one), sorted, as they are spelled.
  std::vector<std::string> Names(const std::string& directory = "") const {
    const std::string parent = MemoryHost::Canonical(directory.empty() ? path_ : Path(directory));
    std::vector<std::string> names;
    for (const auto& [path, entry] : TestHost().Entries()) {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos && path.compare(0, slash, parent) == 0 &&
          slash == parent.size()) {
        names.push_back(path.substr(slash + 1));
      }
    }
    return names;  // the tree keeps its paths in byte order
  }

  // The file's length in bytes.
  std::size_t Size(const std::string& name) const {
    const std::string* bytes = TestHost().FileBytes(Path(name));
    EXPECT_NE(bytes, nullptr) << Path(name) << " is no file";
    return bytes == nullptr ? 0 : bytes->size();
  }

  void MakeDir(const std::string& name) const { TestHost().MakeDirectory(Path(name)); }

  // Gives the file the DOS read-only attribute.
  void MakeReadOnly(const std::string& name) const { TestHost().SetReadOnly(Path(name), true); }

  // `file` writing the empty file `name` of the folder through a handle
  // opened for it, as a run writes its bulletin (OpenTextForWriting): the
  // code of a failed open is left pending.
  void OpenForWriting(TextFile& file, const std::string& name) const {
    Write(name, "");
    OpenTextForWriting(file, OpenExistingFile(Name(name), HostOpenMode::kReadWrite));
  }

 private:
  std::string path_;
};

// What the test's host is given on standard output from here on.
//
//   unit::OutputMark output;
//   WriteRuntimeErrorReport(101, {0x0000, 0x0041});
//   EXPECT_EQ(output.Since(), "Runtime error 101 at 0000:0041.\r\n");
class OutputMark {
 public:
  OutputMark() : from_(TestHost().StandardOutputBytes().size()) {}
  std::string Since() const { return TestHost().StandardOutputBytes().substr(from_); }

 private:
  std::size_t from_;
};

// The test's memory host behind a fault-injecting host, and a session of
// its own on it: the DOS rules the test calls while it lives meet the
// faults put on `host` (the outer session comes back at its end).
//
//   unit::FaultSession faults;
//   faults.FailWrites("<stdout>");  // standard output is a full disk
class FaultSession {
 public:
  FaultSession() : host(TestHost()), session_(host) {}
  FaultSession(const FaultSession&) = delete;
  FaultSession& operator=(const FaultSession&) = delete;

  // The disk is full for `path` (a host path, or "<stdout>"): its writes,
  // the few a test makes, fail with 101, as a real host's do on a full
  // disk (host/host_contract_test.cc).
  void FailWrites(const std::string& path) {
    for (int nth = 1; nth <= 4; ++nth) {
      host.FailCall(HostCall::kWrite, nth, io_code::kDiskWriteError, path);
    }
  }

  FaultInjectingHost host;

 private:
  DosSession session_;
};

// The exit code a step's outcome calls for, or -1 when the run goes on.
inline int ExitCodeOf(const Outcome& outcome) {
  return outcome.GoesOn() ? -1 : outcome.exit_code;
}

// A text of `count` copies of `c`.
inline Text Repeat(char c, std::size_t count) { return Text(std::string_view(std::string(count, c))); }

// A program text from any bytes, NUL included.
inline Text Bytes(const std::string& bytes) { return Text(std::string_view(bytes)); }

}  // namespace unit
