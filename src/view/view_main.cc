// candles-view [--html] [FILE]: shows a bulletin as the caller's screen,
// for the terminal or as an HTML page. Reads standard input without FILE.
//
// The bulletin is read in blocks and each row is written once the cursor
// has left it, so memory stays the same for a bulletin of any size.
// Exit codes: 0 shown (or the help or version shown), 1 the bulletin could
// not be read, the output not written or a second FILE given, 2 an unknown
// option.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/program_version.h"
#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"

namespace {

constexpr char kProgram[] = "candles-view";

constexpr char kUsage[] =
    "Usage: candles-view [--html] [FILE]\n"
    "       candles-view --help | --version\n"
    "Shows a bulletin (code page 437 with the board's colour codes) as the\n"
    "caller's 80-column colour screen: UTF-8 text with ANSI colours, or with\n"
    "--html one HTML page. Without FILE, or with FILE \"-\", the bulletin is\n"
    "read from standard input.\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n";

// Bytes asked of the input at a time, and the output collected before it is
// written.
constexpr std::size_t kReadBlockBytes = 65536;
constexpr std::size_t kWriteBlockBytes = 65536;

struct Options {
  bool html = false;
  const char* path = nullptr;  // nullptr: standard input
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::exit(1);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version" || arg == "-V") {
      std::printf("%s %s\nCANDLES v%s %s\n", kProgram, kVersionText, kVersionText, kCreditText);
      std::exit(0);
    } else if (arg == "--html") {
      options.html = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n%s", kProgram, argv[i], kUsage);
      std::exit(2);
    } else if (have_path) {
      Fail("only one FILE may be given\n" + std::string(kUsage));
    } else {
      have_path = true;
      if (arg != "-") options.path = argv[i];
    }
  }
  return options;
}

// Writes `out` to standard output and empties it; its buffer stays for the
// rows that follow.
void WriteOut(std::string& out) {
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
    Fail(std::string("cannot write the output: ") + std::strerror(errno));
  }
  out.clear();
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string name = options.path ? options.path : "standard input";
  std::FILE* input = stdin;
  if (options.path) {
    input = std::fopen(options.path, "rb");
    if (input == nullptr) Fail("cannot open " + name + ": " + std::strerror(errno));
  }

  std::string out;
  out.reserve(2 * kWriteBlockBytes);
  auto written = [&out] {
    if (out.size() >= kWriteBlockBytes) WriteOut(out);
  };
  ScreenSink sink;
  if (options.html) {
    AppendHtmlStart(out);
    sink.row = [&](const Row& row) {
      AppendHtmlRow(out, row);
      written();
    };
    sink.new_screen = [&] {
      AppendHtmlScreenBreak(out);
      written();
    };
  } else {
    sink.row = [&](const Row& row) {
      AppendTerminalRow(out, row);
      written();
    };
    sink.new_screen = [] {};
  }

  // A read error ends the run at once; what was written before stays.
  ScreenPainter painter;
  static char block[kReadBlockBytes];
  for (;;) {
    std::size_t count = std::fread(block, 1, sizeof block, input);
    if (count > 0) PaintBulletin(painter, std::string_view(block, count), sink);
    if (count < sizeof block) {
      if (std::ferror(input)) Fail("cannot read " + name + ": " + std::strerror(errno));
      break;
    }
  }
  if (options.path) std::fclose(input);
  FinishBulletin(painter, sink);
  if (options.html) AppendHtmlEnd(out);
  WriteOut(out);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Fail(std::string("cannot write the output: ") + std::strerror(errno));
  }
  return 0;
}
