// Text files as the program sees them: read line by line, or written through
// a buffer. Names are DOS names (see dos_path.h). Every failure leaves
// its DOS code in the pending I/O result (io_result.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dos/dos_files.h"
#include "host/host.h"
#include "text/short_string.h"

// Text files pass their data through a buffer of this many bytes, which goes
// to the disk when it is full and when the file is closed.
inline constexpr std::size_t kTextBufferBytes = 128;

// The buffer of a file written aside, which nobody sees until it is whole
// (a new bulletin): the bulletin of a big board goes out in a few writes
// instead of hundreds.
inline constexpr std::size_t kAsideTextBufferBytes = 64 * 1024;

enum class TextFileMode { kClosed, kInput, kOutput };

// A text file owns its host file: one still open when it goes out of scope
// (a run that a stop unwinds) is closed as AbandonTextFile closes it.
struct TextFile {
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  HostHandle handle = kNoHandle;
  std::string path;  // the host path a failure names ("" for standard output)
  TextFileMode mode = TextFileMode::kClosed;
  bool standard_stream = false;  // standard output: never closed
  unsigned char small_buffer[kTextBufferBytes] = {};
  std::unique_ptr<unsigned char[]> large_buffer;  // kept for the file's next use
  std::size_t large_capacity = 0;
  unsigned char* buffer = small_buffer;  // small_buffer, or large_buffer when asked for
  std::size_t capacity = kTextBufferBytes;
  std::size_t buffered = 0;  // output: bytes waiting; input: bytes in buffer
  std::size_t next = 0;      // input: index of the next byte in the buffer
  bool at_end = false;       // input: end of file or Ctrl-Z reached
};

// Opens an existing file as text for reading only. A directory cannot be
// opened (code 5).
void OpenTextForReading(TextFile& file, const Text& name);

// Makes `file` a text file written to standard output (a bulletin without
// a file name); closing it leaves standard output open.
void OpenStandardOutputAsText(TextFile& file);

// Makes `file` a text file written to `host`, a file the caller opened for
// writing (closing the text file closes it). Its buffer holds
// `buffer_bytes`, and never fewer than kTextBufferBytes; when memory for a
// larger buffer cannot be had, the file makes do with kTextBufferBytes.
void OpenTextForWriting(TextFile& file, HostFile host,
                        std::size_t buffer_bytes = kTextBufferBytes);

// Makes `file` a text file read from `host`, a file the caller opened for
// reading (closing the text file closes it).
void OpenTextForReadingFrom(TextFile& file, HostFile host);

// Sends what is buffered, then has the host bring the file to the disk; the
// file stays open. A failure leaves its code; nothing while a code is
// pending.
// REQUIRES: the file is open for writing.
void FlushTextFileToDisk(TextFile& file);

// Reads the next line. A line ends at CR; an LF right after the CR belongs
// to the line end, an LF elsewhere is an ordinary character; Ctrl-Z ends the
// file. At most 255 characters are kept and the rest of the line is skipped.
// At the end of the file, or while a code is pending, the empty text.
// REQUIRES: the file is open for reading, unless a code is pending (as
// after its failed open).
Text ReadTextLine(TextFile& file);

// Appends `text` to the file's buffer; nothing while a code is pending.
// REQUIRES: the file is open for writing.
void WriteText(TextFile& file, const Text& text);

// WriteText for bytes of any length, in one piece after another as they
// fit the buffer.
void WriteTextBytes(TextFile& file, std::string_view bytes);

// WriteText of `text`, then CR LF.
void WriteTextLine(TextFile& file, const Text& text);

// Sends what is buffered, then closes the file.
// REQUIRES: the file is open.
void CloseTextFile(TextFile& file);

// Closes the file without sending what is buffered, so that it stays on
// disk as it stands; for a file whose writing is given up. Failures are
// ignored.
void AbandonTextFile(TextFile& file);
