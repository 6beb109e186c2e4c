// A file of fixed-size records, opened read-only and read in order. The
// program reads one record at a time; the host file is read in large blocks.
// Every failure leaves its DOS code in the pending I/O result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host.h"
#include "text/short_string.h"

struct RecordFile {
  HostHandle handle = kNoHandle;
  std::size_t record_size_bytes = 0;
  std::int64_t position_bytes = 0;  // bytes handed to the program so far
  std::unique_ptr<unsigned char[]> block;  // made at the first read
  std::size_t block_capacity = 0;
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
