/*
 * Extracts the first blank-delimited word from the arguments, so a quoted argument "a b" yields
 * only a.
 */
#include "platform/command_line.h"

namespace {
// Without the cast, bytes from 0x80 up could be negative and pass as separators.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

Text FirstParameter(int argc, const char* const* argv) {
  Text parameter;
  bool started = false;
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (IsSeparator(*p)) {
        if (started) return parameter;
        continue;
      }
      started = true;
      parameter.Append(*p);
    }
    // The blank that joins two arguments ends a parameter.
    if (started) return parameter;
  }
  return parameter;
}
