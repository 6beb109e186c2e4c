// A file of fixed-size records, opened read-only and read in order. The
// program reads one record at a time; the host file is read in large blocks.
// Every failure leaves its DOS code in the pending I/O result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos_path.h"
#include "host/host.h"
#include "text/short_string.h"

// Records are read from the host in blocks of this size (a smaller file:
// one block of its whole records): a whole number of records of either
// edition.
inline constexpr std::size_t kRecordBlockBytes = 256 * 1024;

// A record file owns its host file: one still open when it goes out of
// scope (a run that a stop unwinds) is closed, its failures ignored.
struct RecordFile {
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  HostHandle handle = kNoHandle;
  HostPath path;  // the name as it was resolved to open it; a failure names its path
  std::size_t record_size_bytes = 0;
  std::int64_t position_bytes = 0;  // bytes handed to the program so far
  // The block, made at the first read, starts at a page boundary inside
  // `block_storage`: the kernel copies into a buffer so aligned faster.
  std::unique_ptr<unsigned char[]> block_storage;
  unsigned char* block = nullptr;
  std::size_t block_capacity = 0;
  std::unique_ptr<unsigned char[]> staging;  // a record that spans two host reads
  std::size_t block_bytes = 0;  // bytes of the current block
  std::size_t block_next = 0;   // index of the next unread byte in it
  std::int64_t length_bytes = 0;  // the length the host reported last
  bool length_known = false;
  HostResult kept_read_failure;  // the first block's failed read, for the next read to meet
};

// Opens an existing file for reading only, with records of `record_size_bytes`.
void OpenRecordFile(RecordFile& file, const Text& name, std::size_t record_size_bytes);

// The file's length in bytes as the host reports it now (0 after a
// failure).
// REQUIRES (here and for every call below but RecordFilePosition): the file
// is open.
std::int64_t RecordFileLength(RecordFile& file);

// The part of RecordFileAtEnd that reads the next block or asks the length.
bool RecordFileAtEndAskingTheHost(RecordFile& file);

// The end test before each record: true when the position has reached the
// file's length, and after a failure (its code pending). The length is not
// asked again while the position is below the length last reported and a
// record follows in the block; a used-up block is read first, and only
// when it gives less than a record, or the position has reached the length
// last reported, does the host's length now decide. So a file that grows or
// shrinks while it is read ends the scan where a length taken before every
// record would, and a scan asks for the length about twice.
inline bool RecordFileAtEnd(RecordFile& file) {
  if (file.length_known && file.position_bytes < file.length_bytes &&
      file.block_bytes - file.block_next >= file.record_size_bytes) {
    return false;
  }
  return RecordFileAtEndAskingTheHost(file);
}

// Bytes read by the program so far.
std::int64_t RecordFilePosition(const RecordFile& file);

// Reads the next record and returns its record_size_bytes bytes, valid
// until the next read or the close. A failed read, or one that gives fewer
// bytes than a record, fails with code 100 and returns nullptr.
const unsigned char* ReadRecord(RecordFile& file);

// The next record, as ReadRecord gives it: one that lies whole in the block
// is handed out in place at once.
// REQUIRES: no I/O result is pending (ReadRecord would do nothing).
inline const unsigned char* ReadNextRecord(RecordFile& file) {
  if (file.block_bytes - file.block_next < file.record_size_bytes) return ReadRecord(file);
  const unsigned char* record = file.block + file.block_next;
  file.block_next += file.record_size_bytes;
  file.position_bytes += static_cast<std::int64_t>(file.record_size_bytes);
  return record;
}

// Passes over the records that follow whole in the block, below the length
// last reported, while `pass(record)` is true for them, at most `limit` of
// them; returns how many it passed. Each passed record is read as
// ReadNextRecord reads it, and the end test before it is the one
// RecordFileAtEnd makes without asking the host: a scan that hands here the
// records it would only look at costs a call of `pass` per record.
// REQUIRES: no I/O result is pending.
template <typename Pass>
std::int64_t PassRecordsInBlock(RecordFile& file, std::int64_t limit, Pass pass) {
  if (!file.length_known || limit <= 0) return 0;
  const std::size_t size = file.record_size_bytes;
  // The working values are kept in locals, so that the loop holds them in
  // registers: `pass` may not see them change through the file.
  const std::int64_t below_length = (file.length_bytes - file.position_bytes) /
                                    static_cast<std::int64_t>(size);
  const std::int64_t in_block = static_cast<std::int64_t>((file.block_bytes - file.block_next) / size);
  std::int64_t count = limit;
  if (count > below_length) count = below_length;
  if (count > in_block) count = in_block;
  const unsigned char* record = file.block + file.block_next;
  std::int64_t passed = 0;
  while (passed < count && pass(record)) {
    ++passed;
    record += size;
  }
  file.block_next += static_cast<std::size_t>(passed) * size;
  file.position_bytes += passed * static_cast<std::int64_t>(size);
  return passed;
}

// Reads the file's first block before its first record is read, so that a
// look at the file's first bytes takes them from the block the records then
// come from: the host's reads are the scan's own. `result` is the read's: a
// failed read leaves the block empty and no result pending, and is kept for
// the first record's read, which meets it as if it had made the read
// itself (the scan fails there, as without the look). False, with nothing
// read, when the memory for the block cannot be had: the first record's
// read then asks for it, where the scan would have asked without the look.
// REQUIRES: nothing read yet; the length asked.
bool ReadFirstBlock(RecordFile& file, HostResult& result);

// Closes the file; a failure leaves its code.
void CloseRecordFile(RecordFile& file);
