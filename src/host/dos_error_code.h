// The DOS error codes that a host call returns, and the kinds of operation
// that a host's table maps the system's errors by.
#pragma once

namespace io_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
}  // namespace io_code

// The kind of operation that failed: the same system error is a read fault
// on a read and a write fault on a write.
enum class IoOperation { kOpen, kRead, kWrite, kClose, kErase, kRename };
