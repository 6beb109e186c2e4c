// The one loop that writes all of a buffer through a call that may write
// less than it is given.
#pragma once

#include <cstddef>

#include "host/dos_error_code.h"
#include "host/host.h"

// What WriteAll tells of a call that accepted no byte at all, which no
// system error explains.
inline constexpr char kNoByteWritten[] = "no byte could be written";

// Writes all `count` bytes: `write_some(bytes, count, &written)` writes up
// to `count` bytes and returns its HostResult, and is called again for the
// rest after a short write. A call that a signal interrupted
// (kHostInterrupted) goes to `on_interrupted()`: made again when it returns
// true, returned when it returns false. Returns the result of the call that
// failed (101 when a call accepts no byte at all), or success. `*sent`, when
// given, counts the bytes written so far.
template <typename WriteSome, typename OnInterrupted>
HostResult WriteAll(const unsigned char* bytes, std::size_t count, std::size_t* sent,
                    WriteSome&& write_some, OnInterrupted&& on_interrupted) {
  while (count > 0) {
    std::size_t written = 0;
    HostResult result = write_some(bytes, count, &written);
    if (result.code == kHostInterrupted && on_interrupted()) continue;
    if (result.code != 0) return result;
    if (written == 0) return HostResult{io_code::kDiskWriteError, kNoByteWritten};
    bytes += written;
    count -= written;
    if (sent != nullptr) *sent += written;
  }
  return HostResult{};
}
