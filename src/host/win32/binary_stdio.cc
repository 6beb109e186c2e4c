// Linked into the tools of the Windows build (candles-view and
// candles-mkusers): the C runtime's standard streams are put in binary mode
// before main runs, so that they carry the bytes as they are, as on Linux:
// no LF written becomes CR LF, and no CR LF or Ctrl-Z read is changed or
// ends the input. (The programs write through the host and never use them.)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace {

const bool kStandardStreamsBinary = [] {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  return true;
}();

}  // namespace
