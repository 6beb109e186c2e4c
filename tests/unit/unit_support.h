// Small helpers shared by the unit tests: a temporary directory with file
// helpers, a capture of standard output at the descriptor level, and the
// exit code of a step's outcome. Every test runs in a platform session of
// its own on the system host (session_per_test.cc).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/io_result.h"
#include "platform/outcome.h"
#include "text/short_string.h"

namespace unit {

// A directory under /tmp with a short name, so that paths inside it stay
// well below the 79 characters a DOS name may have. Removed with its
// contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/cu_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // The host path of `name` inside the directory.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // The same as a program text (a DOS name).
  Text Name(const std::string& name) const { return Text(std::string_view(Path(name))); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const {
    struct stat info;
    return lstat(Path(name).c_str(), &info) == 0;
  }

  std::uintmax_t Size(const std::string& name) const {
    return std::filesystem::file_size(Path(name));
  }

  void MakeDir(const std::string& name) const { std::filesystem::create_directories(Path(name)); }

  // Marks the file read-only the way the program sees it: no owner write bit.
  void MakeReadOnly(const std::string& name) const { chmod(Path(name).c_str(), 0444); }

 private:
  std::string path_;
};

// Sends standard output (descriptor 1) to a temporary file until Finish(),
// which restores it and returns what was written.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    std::FILE* file = std::tmpfile();
    if (saved_ < 0 || file == nullptr) std::abort();
    capture_ = file;
    dup2(fileno(capture_), STDOUT_FILENO);
  }
  ~StdoutCapture() { Finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  std::string Finish() {
    if (capture_ == nullptr) return text_;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::rewind(capture_);
    int c;
    while ((c = std::fgetc(capture_)) != EOF) text_.push_back(static_cast<char>(c));
    std::fclose(capture_);
    capture_ = nullptr;
    return text_;
  }

 private:
  int saved_ = -1;
  std::FILE* capture_ = nullptr;
  std::string text_;
};

// The exit code a step's outcome calls for, or -1 when the run goes on.
inline int ExitCodeOf(const Outcome& outcome) {
  return outcome.GoesOn() ? -1 : outcome.exit_code;
}

// A text of `count` copies of `c`.
inline Text Repeat(char c, std::size_t count) { return Text(std::string_view(std::string(count, c))); }

// A program text from any bytes, NUL included.
inline Text Bytes(const std::string& bytes) { return Text(std::string_view(bytes)); }

// Clears any I/O result a test left pending, so that tests stay independent.
class IoResultGuard : public ::testing::Test {
 protected:
  void SetUp() override { TakeIoResult(); }
  void TearDown() override { TakeIoResult(); }
};

}  // namespace unit
