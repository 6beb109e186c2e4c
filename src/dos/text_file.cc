#include "dos/text_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "dos/console.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/host_io.h"
#include "dos/io_result.h"
#include "dos/session_part.h"

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

void FlushTextBuffer(TextFile& file) {
  std::size_t count = file.buffered;
  file.buffered = 0;
  if (count == 0) return;
  HostResult result = WriteAllToHost(file.handle, file.buffer, count);
  if (result.code != 0) {
    SetIoResult(result.code);
    NoteFailure(file.path, result);
  }
}

// The next byte of a text file being read, or -1 at its end.
int NextTextByte(TextFile& file, bool consume) {
  if (file.at_end) return -1;
  if (file.next == file.buffered) {
    std::size_t got = 0;
    HostResult result = ReadFromHost(file.handle, file.buffer, kTextBufferBytes, &got);
    file.next = 0;
    file.buffered = 0;
    if (result.code != 0 || got == 0) {
      if (result.code != 0) {
        SetIoResult(result.code);
        NoteFailure(file.path, result);
      }
      file.at_end = true;
      return -1;
    }
    file.buffered = got;
  }
  int byte = file.buffer[file.next];
  if (byte == kCtrlZ) {
    file.at_end = true;
    return -1;
  }
  if (consume) ++file.next;
  return byte;
}

// Makes `file` a closed text file with nothing buffered, giving up one that
// is still open.
void ResetTextFile(TextFile& file) {
  AbandonTextFile(file);
  file.buffer = file.small_buffer;
  file.capacity = kTextBufferBytes;
  file.standard_stream = false;
  file.next = 0;
  file.at_end = false;
}

}  // namespace

TextFile::~TextFile() { AbandonTextFile(*this); }

void OpenTextForReading(TextFile& file, const Text& name) {
  ResetTextFile(file);
  HostFile host = OpenExistingFile(name, HostOpenMode::kRead);
  if (host.handle == kNoHandle) return;
  file.handle = host.handle;
  file.path = std::move(host.path);
  file.mode = TextFileMode::kInput;
}

void OpenStandardOutputAsText(TextFile& file) {
  ResetTextFile(file);
  file.handle = StandardOutput();
  file.standard_stream = true;
  file.mode = TextFileMode::kOutput;
}

void OpenTextForWriting(TextFile& file, HostFile host, std::size_t buffer_bytes) {
  ResetTextFile(file);
  if (buffer_bytes > kTextBufferBytes) {
    // A memory shortage here is no failure of the run: the file only goes
    // out in more writes.
    if (file.large_capacity < buffer_bytes) {
      file.large_buffer.reset(new (std::nothrow) unsigned char[buffer_bytes]);
      file.large_capacity = file.large_buffer ? buffer_bytes : 0;
    }
    if (file.large_buffer) {
      file.buffer = file.large_buffer.get();
      file.capacity = buffer_bytes;
    }
  }
  file.handle = host.handle;
  file.path = std::move(host.path);
  file.mode = TextFileMode::kOutput;
}

void OpenTextForReadingFrom(TextFile& file, HostFile host) {
  ResetTextFile(file);
  file.handle = host.handle;
  file.path = std::move(host.path);
  file.mode = TextFileMode::kInput;
}

void FlushTextFileToDisk(TextFile& file) {
  if (IoResultPending()) return;
  FlushTextBuffer(file);
  if (IoResultPending() || file.standard_stream) return;
  HostResult result = SessionHost().Sync(file.handle);
  if (result.code != 0) {
    SetIoResult(result.code);
    NoteFailure(file.path, result);
  }
}

Text ReadTextLine(TextFile& file) {
  Text line;
  if (IoResultPending()) return line;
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

void WriteText(TextFile& file, const Text& text) { WriteTextBytes(file, text.view()); }

void WriteTextBytes(TextFile& file, std::string_view bytes) {
  if (IoResultPending()) return;
  // The buffer is filled a piece at a time and sent whenever it is full, so
  // the file gets the same writes whatever the pieces the text came in; a
  // failed send drops the rest of `bytes`.
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t take = std::min(bytes.size() - at, file.capacity - file.buffered);
    std::memcpy(file.buffer + file.buffered, bytes.data() + at, take);
    file.buffered += take;
    at += take;
    if (file.buffered == file.capacity) {
      FlushTextBuffer(file);
      if (IoResultPending()) return;
    }
  }
}

void WriteTextLine(TextFile& file, const Text& text) {
  // A line and its CR LF that leave room in the buffer go in at once: the
  // buffer is not full after them, so it is sent where it would be sent
  // anyway.
  const std::size_t size = text.size();
  if (file.capacity - file.buffered > size + 2 && !IoResultPending()) {
    unsigned char* at = file.buffer + file.buffered;
    std::memcpy(at, text.data(), size);
    at[size] = '\r';
    at[size + 1] = '\n';
    file.buffered += size + 2;
    return;
  }
  WriteTextBytes(file, text.view());
  WriteTextBytes(file, "\r\n");
}

void CloseTextFile(TextFile& file) {
  if (file.mode == TextFileMode::kOutput && !IoResultPending()) FlushTextBuffer(file);
  if (!file.standard_stream) CloseHostFile(HostFile{file.handle, std::move(file.path)});
  file.handle = kNoHandle;
  file.path.clear();
  file.mode = TextFileMode::kClosed;
  file.buffered = 0;
}

void AbandonTextFile(TextFile& file) {
  if (file.mode != TextFileMode::kClosed && !file.standard_stream) {
    SessionHost().Close(file.handle);
  }
  file.handle = kNoHandle;
  file.path.clear();
  file.mode = TextFileMode::kClosed;
  file.buffered = 0;
}
