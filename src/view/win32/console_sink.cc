#include "view/win32/console_sink.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "view/console_cells.h"
#include "view/terminal_writer.h"

namespace {

// The virtual-terminal path's lines are collected up to this many units and
// written at most kWriteUnits at a time (older consoles refuse long writes).
constexpr std::size_t kHeldUnits = 16384;
constexpr std::size_t kWriteUnits = 8192;

// What the console had before the preview began, given back at its end, at
// an early exit and on Ctrl-C. One preview at a time writes to a console.
struct SavedConsole {
  HANDLE console = nullptr;
  DWORD mode = 0;
  WORD attributes = 0;
};
SavedConsole g_saved;
std::atomic<bool> g_saved_active{false};

void GiveBack() {
  if (!g_saved_active.exchange(false)) return;
  SetConsoleTextAttribute(g_saved.console, g_saved.attributes);
  SetConsoleMode(g_saved.console, g_saved.mode);
}

// Gives the console back and lets the default handler end the program.
BOOL WINAPI OnConsoleEvent(DWORD) {
  GiveBack();
  return FALSE;
}

bool WriteUnits(HANDLE console, const char16_t* units, std::size_t count) {
  while (count > 0) {
    DWORD asked = static_cast<DWORD>(std::min(count, kWriteUnits));
    DWORD written = 0;
    if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(units), asked, &written,
                       nullptr)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    units += written;
    count -= written;
  }
  return true;
}

bool CursorAt(HANDLE console, COORD* at) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return false;
  *at = info.dwCursorPosition;
  return true;
}

// Whether the console, with virtual-terminal processing on, follows an
// escape sequence: the cursor stays where it is for the reset "ESC [ 0 m".
// Where it moved, the sequence was shown as text: the cells it took get
// their characters and colours back and the cursor returns.
bool FollowsSequences(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return false;
  const COORD at = info.dwCursorPosition;
  const char16_t probe[] = u"\x1b[0m";
  const SHORT probe_length = static_cast<SHORT>(std::size(probe) - 1);
  SMALL_RECT cells{at.X, at.Y, std::min<SHORT>(at.X + probe_length - 1, info.dwSize.X - 1), at.Y};
  CHAR_INFO kept[std::size(probe) - 1];
  const COORD kept_size{static_cast<SHORT>(cells.Right - cells.Left + 1), 1};
  bool have_kept = ReadConsoleOutputW(console, kept, kept_size, COORD{0, 0}, &cells);

  COORD after;
  if (!WriteUnits(console, probe, probe_length) || !CursorAt(console, &after)) return false;
  if (after.X == at.X && after.Y == at.Y) return true;
  if (have_kept) WriteConsoleOutputW(console, kept, kept_size, COORD{0, 0}, &cells);
  SetConsoleCursorPosition(console, at);
  return false;
}

}  // namespace

std::unique_ptr<ConsoleSink> ConsoleSink::Start(void* console, BackgroundMode mode,
                                                Choice choice) {
  DWORD found_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console == nullptr || console == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(console, &found_mode) || !GetConsoleScreenBufferInfo(console, &info)) {
    return nullptr;
  }
  g_saved.console = console;
  g_saved.mode = found_mode;
  g_saved.attributes = info.wAttributes;
  g_saved_active = true;
  static const bool kGivenBackAtExit = std::atexit(GiveBack) == 0;
  (void)kGivenBackAtExit;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  const DWORD processed = found_mode | ENABLE_PROCESSED_OUTPUT;
  Path path = Path::kAttributes;
  if (choice != Choice::kAttributes &&
      SetConsoleMode(console, processed | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    if (choice == Choice::kVirtualTerminal || FollowsSequences(console)) {
      path = Path::kVirtualTerminal;
    }
  }
  if (path == Path::kAttributes) SetConsoleMode(console, processed);
  return std::unique_ptr<ConsoleSink>(new ConsoleSink(console, mode, path));
}

std::unique_ptr<ConsoleSink> ConsoleSink::StartOnStandardOutput(BackgroundMode mode) {
  return Start(GetStdHandle(STD_OUTPUT_HANDLE), mode);
}

ConsoleSink::ConsoleSink(void* console, BackgroundMode mode, Path path)
    : console_(console), mode_(mode), path_(path) {}

ConsoleSink::~ConsoleSink() {
  if (!finished_) Finish();
}

bool ConsoleSink::Write(const std::u16string& text) {
  return WriteUnits(console_, text.data(), text.size());
}

bool ConsoleSink::Flush() {
  bool written = Write(held_);
  held_.clear();
  return written;
}

bool ConsoleSink::WriteRow(const Row& row) {
  if (path_ == Path::kVirtualTerminal) {
    AppendTerminalRow(held_, row, mode_);
    return held_.size() < kHeldUnits || Flush();
  }
  for (const ConsoleRun& run : ConsoleRuns(row, mode_)) {
    if (!SetConsoleTextAttribute(console_, run.attribute) || !Write(run.text)) return false;
  }
  // The line end in the console's own colours, which a new line scrolled
  // in takes. A row that reached the console's edge has already moved the
  // cursor to the next line.
  if (!SetConsoleTextAttribute(console_, g_saved.attributes)) return false;
  COORD at{};
  if (!row.empty() && CursorAt(console_, &at) && at.X == 0) return true;
  return Write(u"\n");
}

bool ConsoleSink::Finish() {
  finished_ = true;
  bool written = Flush();
  DWORD error = GetLastError();
  GiveBack();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  SetLastError(error);
  return written;
}

std::string ConsoleSink::LastErrorText() {
  DWORD error = GetLastError();
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  for (DWORD i = 0; i < length; ++i) text += message[i] < 0x80 ? static_cast<char>(message[i]) : '?';
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows error " + std::to_string(error) + ".";
  return text;
}
