#include "dos/host_io.h"

#include "dos/console.h"
#include "dos/io_result.h"
#include "dos/session.h"

int WriteAllToHost(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* sent) {
  const HostCalls& host = Host();
  while (count > 0) {
    std::size_t written = 0;
    int code = host.write(handle, bytes, count, &written);
    if (code == kHostInterrupted) {
      ActOnStopRequest();
      continue;
    }
    if (code != 0) return code;
    if (written == 0) return io_code::kDiskWriteError;
    bytes += written;
    count -= written;
    if (sent != nullptr) *sent += written;
  }
  return 0;
}

int WriteAllToHost(HostHandle handle, std::string_view bytes, std::size_t* sent) {
  return WriteAllToHost(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size(), sent);
}

int ReadFromHost(HostHandle handle, unsigned char* into, std::size_t count, std::size_t* got) {
  const HostCalls& host = Host();
  for (;;) {
    *got = 0;
    int code = host.read(handle, into, count, got);
    if (code != kHostInterrupted) return code;
    ActOnStopRequest();
  }
}

HostHandle StandardInput() { return Host().standard_stream(HostStream::kInput); }
HostHandle StandardOutput() { return Host().standard_stream(HostStream::kOutput); }
