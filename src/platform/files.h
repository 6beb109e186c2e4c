// Files as the program sees them: text files read line by line or written
// through a small buffer, files of fixed-size records read in order, and the
// erase, rename and existence probe. Names are DOS names (see dos_path.h).
// Every failure leaves its DOS code in the pending I/O result (io_result.h);
// nothing here stops the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/short_string.h"

// Text files pass their data through a buffer of this many bytes, which goes
// to the disk when it is full and when the file is closed.
inline constexpr std::size_t kTextBufferBytes = 128;

enum class TextFileMode { kClosed, kInput, kOutput };

struct TextFile {
  int handle = -1;
  TextFileMode mode = TextFileMode::kClosed;
  bool standard_stream = false;  // standard input or output: never closed
  unsigned char buffer[kTextBufferBytes] = {};
  std::size_t buffered = 0;  // output: bytes waiting; input: bytes in buffer
  std::size_t next = 0;      // input: index of the next byte in the buffer
  bool at_end = false;       // input: end of file or Ctrl-Z reached
};

// Opens an existing file as text for reading only. The empty name is
// standard input. A directory cannot be opened (code 5).
void OpenTextForReading(TextFile& file, const Text& name);

// Creates the file, or empties an existing one (found in any letter case),
// for writing. A file without write permission or a directory is refused
// (code 5). The empty name is standard output.
void CreateTextFile(TextFile& file, const Text& name);

// Reads the next line. A line ends at CR; an LF right after the CR belongs
// to the line end, an LF elsewhere is an ordinary character; Ctrl-Z ends the
// file. At most 255 characters are kept and the rest of the line is skipped.
// At the end of the file, or while a code is pending, the empty text.
Text ReadTextLine(TextFile& file);

// Appends `text` to the file's buffer; nothing while a code is pending.
void WriteText(TextFile& file, const Text& text);

// WriteText of `text`, then CR LF.
void WriteTextLine(TextFile& file, const Text& text);

// Sends what is buffered, then closes the file. Closing a file that is not
// open fails with code 103.
void CloseTextFile(TextFile& file);

// A file of fixed-size records, opened read-only and read in order. The
// program reads one record at a time; the host file is read in large blocks.
struct RecordFile {
  int handle = -1;
  std::size_t record_size_bytes = 0;
  std::int64_t position_bytes = 0;  // bytes handed to the program so far
  std::unique_ptr<unsigned char[]> block;
  std::unique_ptr<unsigned char[]> staging;  // a record that spans two host reads
  std::size_t block_bytes = 0;  // bytes of the current block
  std::size_t block_next = 0;   // index of the next unread byte in it
  std::int64_t length_bytes = 0;  // the length the host reported last
  bool length_known = false;
};

// Opens an existing file for reading only, with records of `record_size_bytes`.
void OpenRecordFile(RecordFile& file, const Text& name, std::size_t record_size_bytes);

// The file's length in bytes as the host reports it (0 after a failure).
// The host is asked whenever the next record is not already buffered, and
// whenever the position has reached the length it reported last; between
// those moments the program reads buffered bytes and the last length holds.
std::int64_t RecordFileLength(RecordFile& file);

// Bytes read by the program so far.
std::int64_t RecordFilePosition(const RecordFile& file);

// Reads the next record and returns its record_size_bytes bytes, valid
// until the next read or the close. A failed read, or one that gives fewer
// bytes than a record, fails with code 100 and returns nullptr.
const unsigned char* ReadRecord(RecordFile& file);

void CloseRecordFile(RecordFile& file);

// Deletes the file. A file without write permission cannot be deleted
// (code 5).
void EraseFile(const Text& name);

// Renames `from` to `to`. Fails with code 5 when a file named `to` exists in
// any letter case: an existing file is never replaced.
void RenameFile(const Text& from, const Text& to);

// Opens the named file for reading and writing as an existing file (never
// creating or emptying it) and closes it at once; the outcome is left in
// the pending I/O result.
void ProbeFileForUpdate(const Text& name);

// Writes `bytes` straight to standard output, past the console, retrying
// short writes; failures are ignored. Used by the runtime error report.
void WriteStandardOutputRaw(const char* bytes, std::size_t count);
