#include "dos/record_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "dos/dos_files.h"
#include "dos/failure_reason.h"
#include "dos/host_io.h"
#include "dos/io_result.h"
#include "dos/session_part.h"

namespace {

// The block's alignment: a page. The kernel's copy of the file into a block
// at an address 16 bytes past a page boundary, where the heap puts a large
// allocation, took a quarter longer than into one at the boundary.
constexpr std::size_t kBlockAlignment = 4096;

// Closes a file still open without a word (GiveUpHostHandle).
void GiveUpRecordFile(RecordFile& file) {
  GiveUpHostHandle(file.handle);
  file.handle = kNoHandle;
  file.path = HostPath();
}

}  // namespace

static_assert(kRecordBlockBytes % 1024 == 0, "a block holds whole records of either edition");

RecordFile::~RecordFile() { GiveUpRecordFile(*this); }

void OpenRecordFile(RecordFile& file, const Text& name, std::size_t record_size_bytes) {
  GiveUpRecordFile(file);
  file.position_bytes = 0;
  file.block_storage.reset();
  file.block = nullptr;
  file.block_capacity = 0;
  file.staging.reset();
  file.block_bytes = 0;
  file.block_next = 0;
  file.length_bytes = 0;
  file.length_known = false;
  file.kept_read_failure = HostResult{};
  file.record_size_bytes = record_size_bytes;
  HostFile host = OpenExistingFile(name, HostOpenMode::kRead, &file.path);
  if (host.handle == kNoHandle) return;
  file.handle = host.handle;
  file.staging.reset(new unsigned char[record_size_bytes]);
}

std::int64_t RecordFileLength(RecordFile& file) {
  std::int64_t length = 0;
  HostResult result = SessionHost().Length(file.handle, &length);
  if (result.code != 0) {
    SetIoResult(result.code);
    NoteFailure(file.path.path, result);
    return 0;
  }
  file.length_bytes = length;
  file.length_known = true;
  return file.length_bytes;
}

std::int64_t RecordFilePosition(const RecordFile& file) { return file.position_bytes; }

namespace {

// Makes the block, at the first read. A file that the length last reported
// shows to be smaller than a block is read into a block of its whole
// records; the host's reads are the same, since either block takes all the
// file has. Unless `may_throw`, false when the memory cannot be had.
bool MakeBlock(RecordFile& file, bool may_throw) {
  std::size_t capacity = kRecordBlockBytes;
  if (file.length_known && file.length_bytes >= 0 &&
      static_cast<std::uint64_t>(file.length_bytes) < kRecordBlockBytes) {
    auto length = static_cast<std::size_t>(file.length_bytes);
    std::size_t records = (length + file.record_size_bytes - 1) / file.record_size_bytes;
    capacity = std::max<std::size_t>(records, 1) * file.record_size_bytes;
  }
  const std::size_t bytes = capacity + kBlockAlignment;
  file.block_storage.reset(may_throw ? new unsigned char[bytes]
                                     : new (std::nothrow) unsigned char[bytes]);
  if (!file.block_storage) return false;
  auto address = reinterpret_cast<std::uintptr_t>(file.block_storage.get());
  std::size_t skip = (kBlockAlignment - address % kBlockAlignment) % kBlockAlignment;
  file.block = file.block_storage.get() + skip;
  file.block_capacity = capacity;
  return true;
}

// Reads the next block from the host: success, or the host's failure with
// nothing in the block. At the end of the file the block is empty.
HostResult ReadBlock(RecordFile& file) {
  if (file.kept_read_failure.code != 0) {
    // The read that failed before the first record is this one.
    file.block_next = 0;
    file.block_bytes = 0;
    return std::exchange(file.kept_read_failure, HostResult{});
  }
  if (file.block == nullptr) MakeBlock(file, true);
  std::size_t got = 0;
  HostResult result = ReadFromHost(file.handle, file.block, file.block_capacity, &got);
  file.block_next = 0;
  file.block_bytes = result.code == 0 ? got : 0;
  return result;
}

// Reads the next block; false with code 100 when the read fails or the
// file has no more bytes. `inside_record`: part of the next record was read
// already.
bool RefillBlock(RecordFile& file, bool inside_record) {
  HostResult result = ReadBlock(file);
  if (file.block_bytes == 0) {
    SetIoResult(io_code::kDiskReadError);
    if (result.code != 0) {
      NoteFailure(file.path.path, result);
      return false;
    }
    // What the file holds now, if the host says, else what was read.
    std::int64_t now = file.position_bytes;
    if (SessionHost().Length(file.handle, &now).code != 0 || now > file.position_bytes) {
      now = file.position_bytes;
    }
    // A part record at the end of a file as long as it was said to be is
    // the file's own last record cut short; one that has become shorter was
    // cut while it was read, inside a record or not.
    if (inside_record && now >= file.length_bytes - static_cast<std::int64_t>(
                                                        file.length_bytes % file.record_size_bytes)) {
      NoteProblem(file.path.path, "the file ends inside a record of " +
                                 std::to_string(file.record_size_bytes) + " bytes");
    } else {
      // Its length said there was more: it was cut after the length was
      // asked.
      const auto size = static_cast<std::int64_t>(file.record_size_bytes);
      NoteProblem(file.path.path, "the file shrank while it was read, from " +
                                 std::to_string(file.length_bytes / size) + " records to " +
                                 std::to_string(now / size));
    }
  }
  return file.block_bytes > 0;
}

}  // namespace

bool ReadFirstBlock(RecordFile& file, HostResult& result) {
  if (file.block == nullptr && !MakeBlock(file, false)) return false;
  result = ReadBlock(file);
  if (result.code != 0) file.kept_read_failure = result;
  return true;
}

bool RecordFileAtEndAskingTheHost(RecordFile& file) {
  if (file.length_known && file.position_bytes < file.length_bytes) {
    std::size_t buffered = file.block_bytes - file.block_next;
    if (buffered >= file.record_size_bytes) return false;
    if (buffered == 0) {
      if (HostResult result = ReadBlock(file); result.code != 0) {
        SetIoResult(io_code::kDiskReadError);
        NoteFailure(file.path.path, result);
        return true;
      }
      if (file.block_bytes >= file.record_size_bytes) return false;
    }
  }
  // A failed length is 0: the end, with the code pending.
  return file.position_bytes >= RecordFileLength(file);
}

const unsigned char* ReadRecord(RecordFile& file) {
  if (IoResultPending()) return nullptr;
  const std::size_t size = file.record_size_bytes;
  if (file.block_next == file.block_bytes && !RefillBlock(file, false)) return nullptr;
  // Most records lie whole in the block and are handed out in place; one
  // that the host delivered in pieces is gathered in the staging buffer.
  const unsigned char* record = file.block + file.block_next;
  if (file.block_bytes - file.block_next >= size) {
    file.block_next += size;
  } else {
    std::size_t copied = 0;
    while (copied < size) {
      if (file.block_next == file.block_bytes && !RefillBlock(file, copied > 0)) return nullptr;
      std::size_t take = file.block_bytes - file.block_next;
      if (take > size - copied) take = size - copied;
      std::memcpy(file.staging.get() + copied, file.block + file.block_next, take);
      file.block_next += take;
      copied += take;
    }
    record = file.staging.get();
  }
  file.position_bytes += static_cast<std::int64_t>(size);
  return record;
}

void CloseRecordFile(RecordFile& file) {
  CloseHostFile(HostFile{file.handle, file.path.path});
  file.handle = kNoHandle;
  file.path = HostPath();
  file.block_storage.reset();
  file.block = nullptr;
  file.staging.reset();
}
