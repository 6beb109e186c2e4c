// Helpers for the few unit tests that must use the real host: the contract
// suite of the hosts (host/host_contract_test.cc), the POSIX and Windows
// hosts' own tests and the tests of the child processes the other suites
// start. A temporary directory with file helpers and a capture of standard
// output at the descriptor level; every other unit test runs on the memory
// host (unit_support.h).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/short_string.h"

namespace unit {

// The file-system path of a host path: its bytes on POSIX; on Windows its
// code-page-437 characters, as the Windows host reads them.
inline std::filesystem::path FsPath(const std::string& host_path) {
#ifdef _WIN32
  int size = static_cast<int>(host_path.size());
  std::wstring wide(host_path.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(437, 0, host_path.data(), size, wide.data(), size)));
  return std::filesystem::path(wide);
#else
  return std::filesystem::path(host_path);
#endif
}

// The host path (bytes) of a name read from the file system.
inline std::string HostName(const std::filesystem::path& name) {
#ifdef _WIN32
  const std::wstring& wide = name.native();
  int size = static_cast<int>(wide.size());
  std::string bytes(wide.size(), '\0');
  bytes.resize(static_cast<std::size_t>(WideCharToMultiByte(437, 0, wide.data(), size, bytes.data(),
                                                            size, nullptr, nullptr)));
  return bytes;
#else
  return name.native();
#endif
}

// A directory under /tmp with a short name, so that paths inside it stay
// well below the 79 characters a DOS name may have. Removed with its
// contents at the end of the test. On Windows it is made in the user's
// temporary directory, and its path has '/' between components, as a host
// path has.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    std::string base = std::filesystem::temp_directory_path().generic_string();
    if (!base.empty() && base.back() == '/') base.pop_back();
    for (unsigned attempt = 0; path_.empty(); ++attempt) {
      if (attempt == 100) std::abort();
      std::string name = base + "/cu_" + std::to_string(GetCurrentProcessId()) + "_" +
                         std::to_string(GetTickCount64() % 100000 + attempt);
      if (std::filesystem::create_directory(name)) path_ = name;
    }
#else
    char pattern[] = "/tmp/cu_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    path_ = made;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    // Windows does not remove a read-only file: the attribute goes first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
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
    std::ofstream out(FsPath(Path(name)), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(FsPath(Path(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::symlink_status(FsPath(Path(name)), ignored).type() !=
           std::filesystem::file_type::not_found;
  }

  // The names in the directory ("" is this one), sorted, as the file system
  // spells them.
  std::vector<std::string> Names(const std::string& directory = "") const {
    std::vector<std::string> names;
    std::error_code ignored;
    std::filesystem::path where = FsPath(directory.empty() ? path_ : Path(directory));
    for (const auto& entry : std::filesystem::directory_iterator(where, ignored)) {
      names.push_back(HostName(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::uintmax_t Size(const std::string& name) const {
    return std::filesystem::file_size(FsPath(Path(name)));
  }

  void MakeDir(const std::string& name) const {
    std::filesystem::create_directories(FsPath(Path(name)));
  }

  // Marks the file read-only the way the program sees it: no owner write bit
  // (on Windows the read-only attribute).
  void MakeReadOnly(const std::string& name) const {
    using std::filesystem::perms;
    std::filesystem::permissions(FsPath(Path(name)),
                                 perms::owner_read | perms::group_read | perms::others_read);
  }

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
    // A file in a directory of the test's own: Windows' tmpfile() picks its
    // names from a count each process starts alike, so test processes run
    // side by side take the same name and all but one fail.
    std::FILE* file = std::fopen(dir_.Path("stdout").c_str(), "w+b");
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
  TempDir dir_;  // outlives the capture file, which Finish() closes
  int saved_ = -1;
  std::FILE* capture_ = nullptr;
  std::string text_;
};

}  // namespace unit
