#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/io_result.h"

namespace {

// Records are read from the host in blocks of this size: a whole number of
// records of either edition, and small enough to keep memory flat.
constexpr std::size_t kRecordBlockBytes = 64 * 1024;

constexpr unsigned char kCtrlZ = 0x1A;

std::string_view NameView(const Text& name) { return name.view(); }

void FailWithErrno(int host_errno, IoOperation operation, bool directory_missing = false) {
  if (host_errno == ENOENT && directory_missing) {
    SetIoResult(io_code::kPathNotFound);
    return;
  }
  SetIoResult(DosCodeFromErrno(host_errno, operation));
}

void FailNotFound(const HostPath& path) {
  SetIoResult(path.directory_missing ? io_code::kPathNotFound : io_code::kFileNotFound);
}

// True when the entry carries the owner's write permission, the stand-in
// for the absence of DOS's read-only attribute. Root is held to it too.
bool Writable(const struct stat& info) { return (info.st_mode & S_IWUSR) != 0; }

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int handle;
  do {
    handle = open(path, flags | O_CLOEXEC, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// Opens an existing file; -1 with the code set on failure.
int OpenExisting(const Text& name, int flags, bool for_writing) {
  HostPath path = ResolveDosName(NameView(name));
  if (path.path.empty() || !path.last_found) {
    FailNotFound(path);
    return -1;
  }
  struct stat info;
  if (stat(path.path.c_str(), &info) != 0) {
    FailWithErrno(errno, IoOperation::kOpen, path.directory_missing);
    return -1;
  }
  if (S_ISDIR(info.st_mode) || (for_writing && !Writable(info))) {
    SetIoResult(io_code::kAccessDenied);
    return -1;
  }
  int handle = OpenRetrying(path.path.c_str(), flags);
  if (handle < 0) FailWithErrno(errno, IoOperation::kOpen, path.directory_missing);
  return handle;
}

void CloseHandle(int handle) {
  // Linux closes the descriptor even when close() reports EINTR.
  if (close(handle) != 0 && errno != EINTR) FailWithErrno(errno, IoOperation::kClose);
}

// Writes all of `bytes`; false with the code set on failure.
bool WriteAll(int handle, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(handle, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWithErrno(errno, IoOperation::kWrite);
      return false;
    }
    if (written == 0) {
      SetIoResult(io_code::kDiskWriteError);
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

ssize_t ReadRetrying(int handle, unsigned char* into, std::size_t count) {
  ssize_t got;
  do {
    got = read(handle, into, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

void FlushTextBuffer(TextFile& file) {
  std::size_t count = file.buffered;
  file.buffered = 0;
  if (count > 0) WriteAll(file.handle, file.buffer, count);
}

// The next byte of a text file being read, or -1 at its end.
int NextTextByte(TextFile& file, bool consume) {
  if (file.at_end) return -1;
  if (file.next == file.buffered) {
    ssize_t got = ReadRetrying(file.handle, file.buffer, kTextBufferBytes);
    file.next = 0;
    file.buffered = 0;
    if (got <= 0) {
      if (got < 0) FailWithErrno(errno, IoOperation::kRead);
      file.at_end = true;
      return -1;
    }
    file.buffered = static_cast<std::size_t>(got);
  }
  int byte = file.buffer[file.next];
  if (byte == kCtrlZ) {
    file.at_end = true;
    return -1;
  }
  if (consume) ++file.next;
  return byte;
}

}  // namespace

void OpenTextForReading(TextFile& file, const Text& name) {
  file = TextFile();
  if (name.empty()) {
    file.handle = STDIN_FILENO;
    file.standard_stream = true;
  } else {
    file.handle = OpenExisting(name, O_RDONLY, false);
    if (file.handle < 0) return;
  }
  file.mode = TextFileMode::kInput;
}

void CreateTextFile(TextFile& file, const Text& name) {
  file = TextFile();
  if (name.empty()) {
    file.handle = STDOUT_FILENO;
    file.standard_stream = true;
    file.mode = TextFileMode::kOutput;
    return;
  }
  HostPath path = ResolveDosName(NameView(name));
  int flags = O_WRONLY | O_TRUNC;
  if (path.last_found) {
    struct stat info;
    if (stat(path.path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || !Writable(info))) {
      SetIoResult(io_code::kAccessDenied);
      return;
    }
  } else {
    flags |= O_CREAT;
  }
  file.handle = OpenRetrying(path.path.c_str(), flags, 0666);
  if (file.handle < 0) {
    FailWithErrno(errno, IoOperation::kOpen, path.directory_missing);
    return;
  }
  file.mode = TextFileMode::kOutput;
}

Text ReadTextLine(TextFile& file) {
  Text line;
  if (IoResultPending()) return line;
  if (file.mode != TextFileMode::kInput) {
    SetIoResult(io_code::kFileNotOpen);
    return line;
  }
  for (;;) {
    int byte = NextTextByte(file, true);
    if (byte < 0) break;
    if (byte == '\r') {
      if (NextTextByte(file, false) == '\n') NextTextByte(file, true);
      break;
    }
    line.Append(static_cast<char>(byte));  // past 255 characters the rest is skipped
  }
  return line;
}

void WriteText(TextFile& file, const Text& text) {
  if (IoResultPending()) return;
  if (file.mode != TextFileMode::kOutput) {
    SetIoResult(io_code::kFileNotOpen);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    file.buffer[file.buffered++] = text.Byte(i);
    if (file.buffered == kTextBufferBytes) {
      FlushTextBuffer(file);
      if (IoResultPending()) return;
    }
  }
}

void WriteTextLine(TextFile& file, const Text& text) {
  WriteText(file, text);
  WriteText(file, Text("\r\n"));
}

void CloseTextFile(TextFile& file) {
  if (file.mode == TextFileMode::kClosed) {
    SetIoResult(io_code::kFileNotOpen);
    return;
  }
  if (file.mode == TextFileMode::kOutput && !IoResultPending()) FlushTextBuffer(file);
  if (!file.standard_stream) CloseHandle(file.handle);
  file.handle = -1;
  file.mode = TextFileMode::kClosed;
  file.buffered = 0;
}

void OpenRecordFile(RecordFile& file, const Text& name, std::size_t record_size_bytes) {
  file = RecordFile();
  file.record_size_bytes = record_size_bytes;
  file.handle = OpenExisting(name, O_RDONLY, false);
  if (file.handle >= 0) {
    file.block.reset(new unsigned char[kRecordBlockBytes]);
    file.staging.reset(new unsigned char[record_size_bytes]);
  }
}

std::int64_t RecordFileLength(RecordFile& file) {
  if (file.handle < 0) {
    SetIoResult(io_code::kFileNotOpen);
    return 0;
  }
  // The bytes of the next record are already in the block when it holds a
  // whole record; the host is asked again whenever the next record needs
  // the host, and whenever the position has reached the length last seen.
  bool next_record_buffered = file.block_bytes - file.block_next >= file.record_size_bytes;
  if (file.length_known && next_record_buffered && file.position_bytes < file.length_bytes) {
    return file.length_bytes;
  }
  struct stat info;
  if (fstat(file.handle, &info) != 0) {
    FailWithErrno(errno, IoOperation::kRead);
    return 0;
  }
  file.length_bytes = static_cast<std::int64_t>(info.st_size);
  file.length_known = true;
  return file.length_bytes;
}

std::int64_t RecordFilePosition(const RecordFile& file) { return file.position_bytes; }

namespace {

// Reads the next block from the host; false with code 100 when the read
// fails or the file has no more bytes.
bool RefillBlock(RecordFile& file) {
  ssize_t got = ReadRetrying(file.handle, file.block.get(), kRecordBlockBytes);
  file.block_next = 0;
  file.block_bytes = got > 0 ? static_cast<std::size_t>(got) : 0;
  if (got <= 0) SetIoResult(io_code::kDiskReadError);
  return got > 0;
}

}  // namespace

const unsigned char* ReadRecord(RecordFile& file) {
  if (IoResultPending()) return nullptr;
  if (file.handle < 0) {
    SetIoResult(io_code::kFileNotOpen);
    return nullptr;
  }
  const std::size_t size = file.record_size_bytes;
  if (file.block_next == file.block_bytes && !RefillBlock(file)) return nullptr;
  // Most records lie whole in the block and are handed out in place; one
  // that the host delivered in pieces is gathered in the staging buffer.
  const unsigned char* record = file.block.get() + file.block_next;
  if (file.block_bytes - file.block_next >= size) {
    file.block_next += size;
  } else {
    std::size_t copied = 0;
    while (copied < size) {
      if (file.block_next == file.block_bytes && !RefillBlock(file)) return nullptr;
      std::size_t take = file.block_bytes - file.block_next;
      if (take > size - copied) take = size - copied;
      std::memcpy(file.staging.get() + copied, file.block.get() + file.block_next, take);
      file.block_next += take;
      copied += take;
    }
    record = file.staging.get();
  }
  file.position_bytes += static_cast<std::int64_t>(size);
  return record;
}

void CloseRecordFile(RecordFile& file) {
  if (file.handle < 0) {
    SetIoResult(io_code::kFileNotOpen);
    return;
  }
  CloseHandle(file.handle);
  file.handle = -1;
  file.block.reset();
  file.staging.reset();
}

void EraseFile(const Text& name) {
  HostPath path = ResolveDosName(NameView(name));
  if (path.path.empty() || !path.last_found) {
    FailNotFound(path);
    return;
  }
  struct stat info;
  if (lstat(path.path.c_str(), &info) != 0) {
    FailWithErrno(errno, IoOperation::kErase, path.directory_missing);
    return;
  }
  if (S_ISDIR(info.st_mode) || !Writable(info)) {
    SetIoResult(io_code::kAccessDenied);
    return;
  }
  if (unlink(path.path.c_str()) != 0) FailWithErrno(errno, IoOperation::kErase);
}

void RenameFile(const Text& from, const Text& to) {
  HostPath source = ResolveDosName(NameView(from));
  HostPath target = ResolveDosName(NameView(to));
  if (source.path.empty() || !source.last_found) {
    FailNotFound(source);
    return;
  }
  if (target.path.empty() || target.directory_missing) {
    SetIoResult(io_code::kPathNotFound);
    return;
  }
  if (target.last_found) {
    SetIoResult(io_code::kAccessDenied);
    return;
  }
  if (renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) == 0) {
    return;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    FailWithErrno(errno, IoOperation::kRename);
    return;
  }
  // The file system cannot rename without replacing: link, then unlink.
  if (link(source.path.c_str(), target.path.c_str()) != 0) {
    FailWithErrno(errno, IoOperation::kRename);
    return;
  }
  if (unlink(source.path.c_str()) != 0) FailWithErrno(errno, IoOperation::kRename);
}

void ProbeFileForUpdate(const Text& name) {
  int handle = OpenExisting(name, O_RDWR, true);
  if (handle >= 0) CloseHandle(handle);
}

void WriteStandardOutputRaw(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}
