// The one loop that writes all of a buffer through a call that may write
// less than it is given.
#pragma once

#include <cstddef>

#include "host/dos_error_code.h"
#include "host/host.h"

// Writes all `count` bytes: `write_some(bytes, count, &written)` writes up
// to `count` bytes and returns 0 or a DOS code, and is called again for the
// rest after a short write. A call that a signal interrupted
// (kHostInterrupted) goes to `on_interrupted()`: made again when it returns
// true, returned when it returns false. Returns 0, or the DOS code of the
// failure (101 when a call accepts no byte at all). `*sent`, when given,
// counts the bytes written so far.
template <typename WriteSome, typename OnInterrupted>
int WriteAll(const unsigned char* bytes, std::size_t count, std::size_t* sent,
             WriteSome&& write_some, OnInterrupted&& on_interrupted) {
  while (count > 0) {
    std::size_t written = 0;
    int code = write_some(bytes, count, &written);
    if (code == kHostInterrupted && on_interrupted()) continue;
    if (code != 0) return code;
    if (written == 0) return io_code::kDiskWriteError;
    bytes += written;
    count -= written;
    if (sent != nullptr) *sent += written;
  }
  return 0;
}
