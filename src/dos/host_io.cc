/*
 * Carries bytes between the DOS rules and the current session's host. Writes leave the retry loop
 * to WriteAll, while reads loop here. Both give ActOnStopRequest its turn before an interrupted
 * call is tried again.
 */
#include "dos/host_io.h"

#include "dos/console.h"
#include "dos/io_result.h"
#include "dos/session_part.h"
#include "host/write_all.h"

HostResult WriteAllToHost(HostHandle handle, const unsigned char* bytes, std::size_t count,
                          std::size_t* sent) {
  Host& host = SessionHost();
  auto write_some = [&host, handle](const unsigned char* from, std::size_t left,
                                    std::size_t* written) {
    return host.Write(handle, from, left, written);
  };
  return WriteAll(bytes, count, sent, write_some, [] {
    // A stop checkpoint that returns lets the write go on, so the answer is a fixed true.
    ActOnStopRequest();
    return true;
  });
}

HostResult WriteAllToHost(HostHandle handle, std::string_view bytes, std::size_t* sent) {
  return WriteAllToHost(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size(), sent);
}

HostResult ReadFromHost(HostHandle handle, unsigned char* into, std::size_t count,
                        std::size_t* got) {
  Host& host = SessionHost();
  for (;;) {
    *got = 0;
    HostResult result = host.Read(handle, into, count, got);
    // Success and any failure other than an interruption go back to the caller; only
    // kHostInterrupted leads to another read.
    if (result.code != kHostInterrupted) return result;
    ActOnStopRequest();
  }
}

HostHandle StandardInput() { return SessionHost().StandardStream(HostStream::kInput); }
HostHandle StandardOutput() { return SessionHost().StandardStream(HostStream::kOutput); }
HostHandle StandardError() { return SessionHost().StandardStream(HostStream::kError); }
