// candles-view [--html | --ans] [--ice] [FILE | --config CONFIG]: shows a
// bulletin as the caller's screen, for the terminal, as an HTML page or as
// an ANSI file. Reads standard input without FILE.
//
// FILE is a path of this system, or a DOS path found as a run finds it
// (backslashes, any letter case): the path the run printed shows its
// bulletin. With --config the bulletin is the one that configuration's
// line 1 names, read as a run reads it.
//
// The bulletin is read in blocks and each row is written once the cursor
// has left it, so memory stays the same for a bulletin of any size.
// Exit codes: 0 shown (or the help or version shown), 1 the bulletin could
// not be read, the output not written or a second FILE given, 2 an unknown
// option or a bad command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/host_io.h"
#include "dos/io_result.h"
#include "dos/session.h"
#include "text/help_words.h"
#include "text/program_version.h"
#include "view/ans_writer.h"
#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"
#ifdef _WIN32
#include "view/win32/console_sink.h"
#endif

namespace {

constexpr char kProgram[] = "candles-view";

constexpr char kUsage[] =
    "Usage: candles-view [--html | --ans] [--ice] [FILE]\n"
    "       candles-view [--html | --ans] [--ice] --config CONFIG\n"
    "       candles-view --help | --version\n"
    "Shows a bulletin (code page 437 with the board's colour codes) as the\n"
    "caller's 80-column colour screen: UTF-8 text with ANSI colours, or with\n"
    "--html one HTML page, or with --ans a classic ANSI file. FILE is a path\n"
    "of this system or a DOS path found as a run finds it\n"
    "(C:\\BBS\\TXT\\BDAY.ANS); without FILE, or with FILE \"-\", the bulletin is\n"
    "read from standard input.\n"
    "      --html           write one HTML page\n"
    "      --ans            write an ANSI file: code page 437, CR LF, the DOS\n"
    "                       console's colours, a SAUCE record at the end\n"
    "      --ice            show backgrounds 8 to F bright, not blinking (with\n"
    "                       --ans: mark the file for iCE colours)\n"
    "      --config CONFIG  show the bulletin that the configuration writes\n"
    "  -h, --help           " CANDLES_HELP_LINE_END
    "  -V, --version        show the version\n";

// Bytes asked of the input at a time, and the output collected before it is
// written.
constexpr std::size_t kReadBlockBytes = 65536;
constexpr std::size_t kWriteBlockBytes = 65536;

struct Options {
  bool html = false;
  bool ans = false;
  BackgroundMode mode = BackgroundMode::kBlink;
  const char* path = nullptr;    // nullptr: standard input
  const char* config = nullptr;  // --config
};

// The program's name and `message` on standard error, then exit code 1.
[[noreturn]] void ExitWithError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::exit(1);
}

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, message.c_str(), kUsage);
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (AsksForHelp(arg)) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version" || arg == "-V") {
      std::printf("%s %s\nCANDLES v%s %s\n", kProgram, kVersionText, kVersionText, kCreditText);
      std::exit(0);
    } else if (arg == "--html") {
      options.html = true;
    } else if (arg == "--ans") {
      options.ans = true;
    } else if (arg == "--ice") {
      options.mode = BackgroundMode::kIce;
    } else if (arg == "--config") {
      if (i + 1 == argc) UsageError("--config takes the configuration's path");
      options.config = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      UsageError("unknown option " + std::string(arg));
    } else if (have_path) {
      ExitWithError("only one FILE may be given\n" + std::string(kUsage));
    } else {
      have_path = true;
      if (arg != "-") options.path = argv[i];
    }
  }
  if (options.config != nullptr && have_path) UsageError("give FILE or --config, not both");
  if (options.html && options.ans) UsageError("give --html or --ans, not both");
  return options;
}

// Opens `path` as a path of this system, or else as a DOS path found as a
// run finds it. Fails with the reason of the first try when neither is a
// file.
HostHandle OpenBulletin(const std::string& path) {
  Host& host = SystemHost();
  HostHandle handle = kNoHandle;
  HostResult first;
  do {
    first = host.Open(path, HostOpenMode::kRead, &handle);
  } while (first.code == kHostInterrupted);
  if (first.code == 0) return handle;
  // A DOS name is cut at 79 characters: a longer path is only this system's.
  HostPath dos = ResolveDosName(path);
  if (CutDosName(path).size() == path.size() && dos.last_found && dos.path != path) {
    HostFile opened = OpenExistingFile(Text(std::string_view(path)), HostOpenMode::kRead);
    TakeIoResult();
    if (opened.handle != kNoHandle) return opened.handle;
  }
  ExitWithError("cannot open " + path + ": " + first.why);
}

// The bulletin path line 1 of the configuration `config` gives, read as a
// run reads the configuration.
std::string BulletinOfConfig(const char* config) {
  Text path(std::string_view{config});
  if (!FileExists(path)) {
    ExitWithError("cannot read the configuration " + std::string(config) + ": " +
                  TakeFailureReason());
  }
  SettingLines read = ReadSettingLines(path);
  if (read.io_result != 0) {
    ExitWithError("cannot read the configuration " + std::string(config) + ": " +
                  TakeFailureReason());
  }
  if (read.lines[0].empty()) {
    ExitWithError("the configuration " + std::string(config) +
                  " writes the bulletin to standard output");
  }
  return std::string(read.lines[0].view());
}

// Writes `out` to standard output and empties it; its buffer stays for the
// rows that follow.
void WriteOut(std::string& out) {
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
    ExitWithError(std::string("cannot write the output: ") + std::strerror(errno));
  }
  out.clear();
}

#ifdef _WIN32
// On a console the terminal's rows go to it as the console takes them: its
// own UTF-16 characters, and the colours as sequences or as attributes. A
// file or a pipe gets the bytes.
std::unique_ptr<ConsoleSink> g_console;

void WriteToConsole(ScreenSink& sink, BackgroundMode mode) {
  g_console = ConsoleSink::StartOnStandardOutput(mode);
  if (!g_console) return;
  sink.row = [](const Row& row) {
    if (!g_console->WriteRow(row)) {
      ExitWithError("cannot write the output: " + ConsoleSink::LastErrorText());
    }
  };
}

void FinishConsole() {
  if (g_console && !g_console->Finish()) {
    ExitWithError("cannot write the output: " + ConsoleSink::LastErrorText());
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  DosSession session(SystemHost());
  SetProgramName(kProgram);
  Options options = ParseOptions(argc, argv);
  std::string name = "standard input";
  HostHandle input = StandardInput();
  if (options.config != nullptr) {
    name = BulletinOfConfig(options.config);
    input = OpenExistingFile(Text(std::string_view(name)), HostOpenMode::kRead).handle;
    if (input == kNoHandle) ExitWithError("cannot open " + name + ": " + TakeFailureReason());
  } else if (options.path != nullptr) {
    name = options.path;
    input = OpenBulletin(name);
  }

  std::string out;
  out.reserve(2 * kWriteBlockBytes);
  auto written = [&out] {
    if (out.size() >= kWriteBlockBytes) WriteOut(out);
  };
  const BackgroundMode mode = options.mode;
  ScreenSink sink;
  AnsFile ans;
  ans.mode = mode;
  if (options.ans) {
    sink.row = [&](const Row& row) {
      AppendAnsRow(out, row, ans);
      written();
    };
    sink.new_screen = [] {};
  } else if (options.html) {
    AppendHtmlStart(out);
    sink.row = [&](const Row& row) {
      AppendHtmlRow(out, row, mode);
      written();
    };
    sink.new_screen = [&] {
      AppendHtmlScreenBreak(out);
      written();
    };
  } else {
    sink.row = [&](const Row& row) {
      AppendTerminalRow(out, row, mode);
      written();
    };
    sink.new_screen = [] {};
#ifdef _WIN32
    WriteToConsole(sink, mode);
#endif
  }

  // A read error ends the run at once; what was written before stays.
  ScreenPainter painter;
  static unsigned char block[kReadBlockBytes];
  for (;;) {
    std::size_t count = 0;
    if (HostResult read = ReadFromHost(input, block, sizeof block, &count); read.code != 0) {
      ExitWithError("cannot read " + name + ": " + read.why);
    }
    if (count == 0) break;
    PaintBulletin(painter, std::string_view(reinterpret_cast<const char*>(block), count), sink);
  }
  if (input != StandardInput()) GiveUpHostHandle(input);
  FinishBulletin(painter, sink);
#ifdef _WIN32
  FinishConsole();
#endif
  if (options.html) AppendHtmlEnd(out);
  if (options.ans) AppendAnsEnd(out, ans);
  WriteOut(out);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ExitWithError(std::string("cannot write the output: ") + std::strerror(errno));
  }
  return 0;
}
