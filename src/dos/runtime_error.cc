/*
 * Formats the runtime error line and writes it to standard output, through the current session or
 * straight to a given host.
 */
#include "dos/runtime_error.h"

#include "dos/console.h"
#include "dos/host_io.h"
#include "host/write_all.h"

namespace {

// Fills the buffer from the last digit back, which gives leading zeros and drops digits beyond
// `width`: 18 in base 16 at width 4 gives 0012. `width` must not exceed 8, the buffer's size.
Text Digits(unsigned value, int width, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  for (int i = width - 1; i >= 0; --i) {
    buffer[i] = kDigits[value % base];
    value /= base;
  }
  return Text(std::string_view(buffer, static_cast<std::size_t>(width)));
}

}  // namespace

Text RuntimeErrorText(int code, CodePlace place) {
  return "Runtime error " + Digits(static_cast<unsigned>(code) % 1000, 3, 10) + " at " +
         Digits(place.segment, 4, 16) + ":" + Digits(place.offset, 4, 16) + ".";
}

void WriteRuntimeErrorReport(int code, CodePlace place) {
  ConsoleClose();
  Text line = RuntimeErrorText(code, place) + "\r\n";
  WriteAllToHost(StandardOutput(), line.view());
}

// Takes the host as a parameter because StandardOutput and WriteAllToHost go through SessionHost,
// which aborts when no session is current.
void WriteRuntimeErrorReportWithoutSession(Host& host, int code, CodePlace place) {
  Text line = RuntimeErrorText(code, place) + "\r\n";
  HostHandle output = host.StandardStream(HostStream::kOutput);
  auto write_some = [&host, output](const unsigned char* from, std::size_t left,
                                    std::size_t* written) {
    return host.Write(output, from, left, written);
  };
  WriteAll(reinterpret_cast<const unsigned char*>(line.data()), line.size(), nullptr, write_some,
           [] { return true; });
}
