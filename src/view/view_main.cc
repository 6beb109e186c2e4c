// candles-view [--html] [FILE]: shows a bulletin as the caller's screen,
// for the terminal or as an HTML page. Reads standard input without FILE.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"

namespace {

constexpr char kUsage[] =
    "Usage: candles-view [--html] [FILE]\n"
    "Shows a bulletin (code page 437 with the board's colour codes) as the\n"
    "caller's 80-column colour screen: UTF-8 text with ANSI colours, or with\n"
    "--html one HTML page. Without FILE, or with FILE \"-\", the bulletin is\n"
    "read from standard input.\n";

struct Options {
  bool html = false;
  const char* path = nullptr;  // nullptr: standard input
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "candles-view: %s\n", message.c_str());
  std::exit(1);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--html") {
      options.html = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      Fail("unknown option " + std::string(arg) + "\n" + kUsage);
    } else if (have_path) {
      Fail("only one FILE may be given\n" + std::string(kUsage));
    } else {
      have_path = true;
      if (arg != "-") options.path = argv[i];
    }
  }
  return options;
}

// The whole of `file`; `name` is used in the error message.
std::string ReadAll(std::FILE* file, const std::string& name) {
  std::string bytes;
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  if (std::ferror(file)) Fail("cannot read " + name + ": " + std::strerror(errno));
  return bytes;
}

std::string ReadBulletin(const char* path) {
  if (path == nullptr) return ReadAll(stdin, "standard input");
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) Fail("cannot open " + std::string(path) + ": " + std::strerror(errno));
  std::string bytes = ReadAll(file, path);
  std::fclose(file);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string bulletin = ReadBulletin(options.path);
  std::vector<Screen> screens = ShowBulletin(bulletin);
  std::string out = options.html ? WriteHtml(screens) : WriteTerminal(screens);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Fail(std::string("cannot write the output: ") + std::strerror(errno));
  }
  return 0;
}
