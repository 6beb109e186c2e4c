// The host of Windows: files through the wide-character file API, the
// console through the console API, break and stop requests through the
// console control handler.
//
// Host paths are code-page-437 bytes with '/' between components; every
// call turns them into UTF-16 with '\' between components and uses the W
// functions. Names read back from a directory go the other way; a name with
// a character code page 437 lacks is left out, since no DOS name can match
// it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/dos_error_code.h"
#include "host/write_all.h"
#include "host/win32/dos_error.h"
#include "text/cp437.h"

// The process's one Windows host (SystemHost): the console and the control
// handler it takes over are the process's.
class Win32Host final : public Host {
 public:
  HostResult Inspect(const std::string& path, HostEntry* entry) override;
  HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override;
  HostResult Read(HostHandle handle, unsigned char* into, std::size_t count,
                  std::size_t* got) override;
  HostResult Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* written) override;
  HostResult Close(HostHandle handle) override;
  HostResult Length(HostHandle handle, std::int64_t* bytes) override;
  HostResult Erase(const std::string& path) override;
  HostResult Replace(const std::string& from, const std::string& to, HostHandle held) override;
  HostResult Link(const std::string& from, const std::string& to) override;
  HostResult Duplicate(HostHandle handle, HostHandle* copy) override;
  HostResult Sync(HostHandle handle) override;
  HostResult SyncDirectory(const std::string& path) override;
  HostResult RemoveStale(const std::string& path) override;
  HostResult Discard(HostHandle handle, const std::string& path) override;
  bool MayCreateIn(const std::string& directory) override;
  bool MayReplace(const std::string& path) override;
  HostHandle StandardStream(HostStream stream) override;
  std::string ReasonText(HostReason reason) override;
  std::string FullPath(const std::string& path) override;
  bool OutputIsTerminal() override;
  bool KeyboardIsTerminal() override;
  int KeyPoll() override;
  void DiscardTypedInput() override;
  void ConsoleStart() override;
  void ConsoleRestore() override;
  void EraseOnCrash(const std::string& path) override;
  StopRequest TakeStopRequest() override;
  const std::atomic<int>* StopRequestFlag() override;
  ClockReading ReadClock() override;
  std::int64_t MonotonicNs() override;
  std::vector<std::string> Arguments(int argc, const char* const* argv) override;
  void PrepareStandardStreams() override;
  void EndProcess(int exit_code) override;
  void EndBySignal(int signal_number) override;
};

namespace {

// --- Code page 437 -----------------------------------------------------------

// The UTF-16 character of every byte in a name: ASCII below 0x80, code
// page 437's characters above.
const std::array<wchar_t, 256> kCp437 = [] {
  std::array<wchar_t, 256> table{};
  for (int byte = 0; byte < 0x100; ++byte) {
    table[byte] = byte < 0x80 ? static_cast<wchar_t>(byte)
                              : static_cast<wchar_t>(Cp437ToUnicode(static_cast<unsigned char>(byte)));
  }
  return table;
}();

// The byte of `c` in code page 437, or -1 when it has none.
int Cp437Byte(wchar_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (kCp437[byte] == c) return byte;
  }
  return -1;
}

// A host path as Windows takes it.
std::wstring WidePath(const std::string& path) {
  std::wstring wide;
  wide.reserve(path.size());
  for (char byte : path) wide.push_back(byte == '/' ? L'\\' : kCp437[static_cast<unsigned char>(byte)]);
  return wide;
}

// `path`, or the working directory for "".
std::wstring WideDirectory(const std::string& path) {
  return path.empty() ? std::wstring(L".") : WidePath(path);
}

// The code-page-437 bytes of a name read from a directory; false when a
// character has none.
bool NarrowName(const wchar_t* wide, std::string* name) {
  name->clear();
  for (; *wide != L'\0'; ++wide) {
    int byte = Cp437Byte(*wide);
    if (byte < 0) return false;
    name->push_back(static_cast<char>(byte));
  }
  return true;
}

// --- Files -------------------------------------------------------------------

HANDLE AsHandle(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }

std::string ErrorMessage(DWORD error);

// A call failed with `error`: its DOS code, with Windows' words for it.
HostResult FailedCall(DWORD error, IoOperation operation) {
  return HostResult{DosCodeFromWindowsError(error, operation), ErrorMessage(error)};
}

HostResult FailedCall(IoOperation operation) { return FailedCall(GetLastError(), operation); }

// One call reads or writes at most this much (the count is a DWORD).
constexpr std::size_t kMaxTransferBytes = 1u << 30;

DWORD TransferCount(std::size_t count) {
  return static_cast<DWORD>(count < kMaxTransferBytes ? count : kMaxTransferBytes);
}

// How long a rename or an erase waits for a file that another program has
// open without sharing its deletion. A run that has just given its new
// bulletin the bulletin's name still holds it until it closes its handle,
// moments later, even on a busy machine; a reader that keeps the file open
// longer than this gets the failure.
constexpr ULONGLONG kSharingWaitMs = 5000;

// True when `path` is a file that is open somewhere without sharing its
// deletion: it can be neither renamed nor erased, nor replaced by a rename.
bool OpenWithoutSharingDeletion(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Makes `call` (true when it succeeded, with the error in GetLastError
// otherwise) again while it fails for a file that is open without sharing
// its deletion, for up to kSharingWaitMs: a sharing violation, or refused
// access where `replaced` (the file a rename replaces; may be empty) is
// such a file, which is how a rename over an open file fails. The last
// call's result, its error in GetLastError.
// A stop request waits (Ctrl-C, Ctrl-Break, a console event); defined with
// the console's state below.
bool StopPending();
// Waits up to `ms`, or less when a stop request comes meanwhile.
void PauseUnlessWoken(DWORD ms);
// How many times a request has cut the run's calls short so far: a console
// call that failed while it changed did not fail by itself.
unsigned CancelsSoFar();

template <typename Call>
bool RetriedWhileShared(Call call, const std::wstring& replaced = std::wstring()) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause_ms = 1;
  bool tried_after_release = false;
  for (;;) {
    if (call()) return true;
    DWORD error = GetLastError();
    bool shared = error == ERROR_SHARING_VIOLATION;
    if (error == ERROR_ACCESS_DENIED && !replaced.empty()) {
      // The other program may have let go between the refusal and the
      // look: a file no longer held gets the call once more at once.
      shared = OpenWithoutSharingDeletion(replaced);
      if (!shared && !tried_after_release) {
        tried_after_release = true;
        continue;
      }
    }
    if (!shared || GetTickCount64() - start >= kSharingWaitMs) {
      SetLastError(error);
      return false;
    }
    PauseUnlessWoken(pause_ms);
    if (pause_ms < 16) pause_ms *= 2;
  }
}

// The console that standard output is, as console_start found it.
struct ConsoleOutput {
  HANDLE handle = nullptr;      // nullptr: standard output is not a console
  bool moves_by_calls = false;  // no escape sequences: the cursor is moved by calls
  UINT found_code_page = 0;     // the output code page to give back (0: unchanged)
};
ConsoleOutput g_output;

HostResult WriteAll(HANDLE file, const unsigned char* bytes, std::size_t count) {
  auto write_some = [file](const unsigned char* from, std::size_t left, std::size_t* written) {
    DWORD done = 0;
    if (!WriteFile(file, from, TransferCount(left), &done, nullptr)) {
      return FailedCall(IoOperation::kWrite);
    }
    *written = done;
    return HostResult{};
  };
  // A cancelled write is the caller's to see.
  return ::WriteAll(bytes, count, nullptr, write_some, [] { return false; });
}

// The length of the cursor sequence "ESC [ n G" at the start of `bytes`, or
// 0 when there is none there; `*column` is its n.
std::size_t CursorSequenceLength(const unsigned char* bytes, std::size_t count, int* column) {
  if (count < 4 || bytes[0] != 0x1B || bytes[1] != '[') return 0;
  std::size_t at = 2;
  int value = 0;
  while (at < count && bytes[at] >= '0' && bytes[at] <= '9' && value < 10000) {
    value = value * 10 + (bytes[at] - '0');
    ++at;
  }
  if (at == 2 || at == count || bytes[at] != 'G') return 0;
  *column = value;
  return at + 1;
}

// Makes `call` (true when it worked) once more each time it fails because
// a request cut it short meanwhile; false when it fails by itself.
template <typename Call>
bool RetriedAfterCancels(Call call) {
  for (;;) {
    const unsigned cancels = CancelsSoFar();
    if (call()) return true;
    if (CancelsSoFar() == cancels) return false;
  }
}

// Puts the cursor at the 1-based `column` of its row, or at the row's end.
// A request that cut either call short gets the move made again: a move
// left out would put the next text where the cursor happened to stand.
void MoveCursorToColumn(HANDLE console, int column) {
  RetriedAfterCancels([&] {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) return false;
    SHORT last = static_cast<SHORT>(info.dwSize.X - 1);
    SHORT x = static_cast<SHORT>(column > 1 ? column - 1 : 0);
    COORD to = {x < last ? x : last, info.dwCursorPosition.Y};
    return SetConsoleCursorPosition(console, to) != 0;
  });
}

// Where the console's cursor stands; false when it cannot be asked. A call
// that a request cut short is made again.
bool ConsoleCursor(HANDLE console, COORD* cursor) {
  return RetriedAfterCancels([&] {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) return false;
    *cursor = info.dwCursorPosition;
    return true;
  });
}

// Writes text to the console. A write that a request cut short may have
// reached the screen all the same (wine's console shows it and reports the
// cancel): when the cursor moved, the text counts as written, so that the
// run does not write it a second time after its stop.
HostResult WriteConsoleText(HANDLE console, const unsigned char* bytes, std::size_t count) {
  if (count == 0) return HostResult{};
  COORD before;
  const bool known = ConsoleCursor(console, &before);
  HostResult result = WriteAll(console, bytes, count);
  COORD after;
  if (result.code == kHostInterrupted && known && ConsoleCursor(console, &after) &&
      (after.X != before.X || after.Y != before.Y)) {
    return HostResult{};
  }
  return result;
}

// Writes to a console that does not take escape sequences: each cursor
// sequence becomes a move of the cursor; the other bytes go out as they are.
// The console never splits a sequence between two writes.
HostResult WriteMovingCursor(HANDLE console, const unsigned char* bytes, std::size_t count) {
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < count) {
    int column = 0;
    std::size_t length = CursorSequenceLength(bytes + at, count - at, &column);
    if (length == 0) {
      ++at;
      continue;
    }
    HostResult result = WriteConsoleText(console, bytes + start, at - start);
    if (result.code != 0) return result;
    MoveCursorToColumn(console, column);
    at += length;
    start = at;
  }
  return WriteConsoleText(console, bytes + start, count - start);
}





// The NT form of `path` (\??\C:\BBS\BDAY.TXT), which a rename through a
// handle takes.
std::wstring NtPath(const std::string& path) {
  std::wstring wide = WidePath(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return L"\\??\\" + full;
}









// The access check of the security of the file or directory `path` against
// the running user for `access`; true when it cannot be made (a file
// system without security).
bool SecurityAllows(const std::wstring& path, DWORD access) {
  const SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(path.c_str(), asked, nullptr, 0, &size);
  if (size == 0) return true;
  std::vector<unsigned char> descriptor(size);
  if (!GetFileSecurityW(path.c_str(), asked, descriptor.data(), size, &size)) return true;
  HANDLE process_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process_token)) {
    return true;
  }
  HANDLE token = nullptr;
  BOOL duplicated = DuplicateToken(process_token, SecurityImpersonation, &token);
  CloseHandle(process_token);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges;
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  BOOL checked = AccessCheck(descriptor.data(), token, access, &mapping, &privileges,
                             &privileges_size, &granted, &allowed);
  CloseHandle(token);
  return !checked || allowed;
}


DWORD StandardHandleId(HostStream stream) {
  switch (stream) {
    case HostStream::kInput:
      return STD_INPUT_HANDLE;
    case HostStream::kOutput:
      return STD_OUTPUT_HANDLE;
    case HostStream::kError:
      break;
  }
  return STD_ERROR_HANDLE;
}


// --- Failure reasons -----------------------------------------------------------

// Windows' own words for the errors a board's files meet, in English
// whatever the system's language, as the rest of the console is; any other
// error is asked of the system.
struct ErrorText {
  DWORD error;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_CRC, "Data error (cyclic redundancy check)."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
};

// The system's message for `error` in code page 437, without its line end.
std::string SystemMessage(DWORD error) {
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  for (DWORD i = 0; i < length; ++i) {
    int byte = Cp437Byte(message[i]);
    text.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
  }
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows error " + std::to_string(error) + ".";
  return text;
}

std::string ErrorMessage(DWORD error) {
  for (const ErrorText& known : kErrorTexts) {
    if (known.error == error) return known.text;
  }
  return SystemMessage(error);
}



// --- Console and keyboard ----------------------------------------------------

std::atomic<bool> g_break_requested{false};
std::atomic<int> g_stop_event{0};  // the control event of a stop request, 0: none
// Set by the control handler after the request itself, cleared by
// TakeStopRequest before it looks: a request that arrives meanwhile sets it
// again. The run's checkpoints load it; only a set word costs a call.
std::atomic<int> g_request_waiting{0};
// Set with every request, so that a wait for a key ends.
HANDLE g_request_signal = nullptr;
// The run's thread, whose blocking file calls a request cancels, so that
// they return to the run's stop checkpoint (ERROR_OPERATION_ABORTED).
HANDLE g_run_thread = nullptr;
// The control handler runs on a thread of its own, so its cancel could come
// after the run took the request and cut short the calls of the run's end
// (the "^C" mark's cursor move, the code page given back). The lock keeps a
// request's cancel before the run's take of it, and none comes after the
// run has taken one.
SRWLOCK g_wake_lock = SRWLOCK_INIT;
bool g_request_taken = false;  // guarded by g_wake_lock
// Counts the cancels made (CancelsSoFar).
std::atomic<unsigned> g_cancels{0};

unsigned CancelsSoFar() { return g_cancels.load(std::memory_order_acquire); }

void WakeTheRun() {
  AcquireSRWLockExclusive(&g_wake_lock);
  if (g_request_signal != nullptr) SetEvent(g_request_signal);
  if (g_run_thread != nullptr && !g_request_taken) {
    g_cancels.fetch_add(1, std::memory_order_acq_rel);
    CancelSynchronousIo(g_run_thread);
  }
  ReleaseSRWLockExclusive(&g_wake_lock);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}


// What standard input is, for the keyboard.
enum class InputKind {
  kConsole,  // key events
  kPipe,     // bytes, asked for with PeekNamedPipe
  kDisk,     // bytes of a file, one at a time
  kNone,     // the NUL device, another character device, or no input: never a key
};

InputKind ClassifyInput(HANDLE input) {
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return InputKind::kNone;
  if (IsConsole(input)) return InputKind::kConsole;
  switch (GetFileType(input)) {
    case FILE_TYPE_PIPE:
      return InputKind::kPipe;
    case FILE_TYPE_DISK:
      return InputKind::kDisk;
    default:
      return InputKind::kNone;
  }
}

// Standard input's kind, found once a run (console_start asks again).
bool g_input_known = false;
InputKind g_input = InputKind::kNone;

InputKind Input() {
  if (!g_input_known) {
    g_input = ClassifyInput(GetStdHandle(STD_INPUT_HANDLE));
    g_input_known = true;
  }
  return g_input;
}

bool StopPending() { return g_break_requested.load() || g_stop_event.load() != 0; }

void PauseUnlessWoken(DWORD ms) {
  if (g_request_signal == nullptr) {
    Sleep(ms);
  } else {
    WaitForSingleObject(g_request_signal, ms);
  }
}

// A key press that gives a character; other events (key releases, shift
// keys alone, the mouse, window changes, focus) are no key.
bool IsCharacterKey(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         record.Event.KeyEvent.uChar.UnicodeChar != 0;
}

int KeyByte(const INPUT_RECORD& record) {
  int byte = Cp437Byte(record.Event.KeyEvent.uChar.UnicodeChar);
  return byte >= 0 ? byte : '?';
}

int ConsoleKeyPoll(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!PeekConsoleInputW(input, &record, 1, &count)) return kKeyboardFinished;
    if (count == 0) return kNoKey;
    if (!ReadConsoleInputW(input, &record, 1, &count) || count == 0) return kKeyboardFinished;
    if (IsCharacterKey(record)) return KeyByte(record);
  }
}

int PipeKeyPoll(HANDLE input) {
  DWORD available = 0;
  // A pipe whose writer has gone, or that cannot be asked, has ended.
  if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return kKeyboardFinished;
  if (available == 0) return kNoKey;
  unsigned char key;
  DWORD got = 0;
  if (!ReadFile(input, &key, 1, &got, nullptr) || got == 0) return kKeyboardFinished;
  return key;
}

int DiskKeyRead(HANDLE input) {
  unsigned char key;
  DWORD got = 0;
  if (!ReadFile(input, &key, 1, &got, nullptr) || got == 0) return kKeyboardFinished;
  return key;
}

// The console gives a close, logoff or shutdown event this long at most
// before it ends the process; the handler holds the process that long, so
// that the run can drop its new bulletin and end itself.
constexpr DWORD kStopGraceMs = 4000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_break_requested.store(true);
      g_request_waiting.store(1);
      WakeTheRun();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_stop_event.store(static_cast<int>(event));
      g_request_waiting.store(1);
      WakeTheRun();
      // The run ends the process (and this thread) from its next checkpoint.
      for (DWORD waited = 0; waited < kStopGraceMs; waited += 50) Sleep(50);
      return TRUE;
    default:
      return FALSE;
  }
}

void RestoreConsole() {
  if (g_output.found_code_page != 0) {
    SetConsoleOutputCP(g_output.found_code_page);
    g_output.found_code_page = 0;
  }
  g_output.moves_by_calls = false;
}

// A crash still gives the console its code page back.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}




// --- Clock -------------------------------------------------------------------



// --- Process -----------------------------------------------------------------


bool HandleMissing(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  SetLastError(NO_ERROR);
  return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}


// A process ended by a console event: the status Windows gives a console
// program that a Ctrl-C or a closed console ended.
constexpr UINT kEndedByConsoleEvent = 0xC000013A;




}  // namespace

HostResult Win32Host::Inspect(const std::string& path, HostEntry* entry) {
  *entry = HostEntry();
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // No entry of that name, a file where a directory should be, or a name
    // Windows cannot hold: the entry is not there. Anything else (no
    // permission to look, a disk fault) leaves it unknown.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_BAD_PATHNAME:
      case ERROR_DIRECTORY:
        return HostResult{};
      default:
        return FailedCall(IoOperation::kOpen);
    }
  }
  entry->exists = true;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The kind and the attribute are those of what a link points to; a
    // link to nothing is an entry of neither kind.
    HANDLE target = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return HostResult{};
    BY_HANDLE_FILE_INFORMATION info;
    BOOL known = GetFileInformationByHandle(target, &info);
    CloseHandle(target);
    if (!known) return HostResult{};
    attributes = info.dwFileAttributes;
  }
  entry->directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry->read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return HostResult{};
}

HostResult Win32Host::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  // "C:" is the working directory of drive C, as inspect takes it.
  std::wstring pattern = WidePath(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L':') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return HostResult{};  // a root without entries
    return FailedCall(IoOperation::kOpen);
  }
  std::string name;
  do {
    std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    if (NarrowName(found.cFileName, &name)) names->push_back(name);
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    names->clear();
    return FailedCall(error, IoOperation::kOpen);
  }
  return HostResult{};
}

HostResult Win32Host::Open(const std::string& path, HostOpenMode mode, HostHandle* handle) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  // Others may read, write, rename and erase the file while it is open, as
  // on DOS without SHARE.
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  switch (mode) {
    case HostOpenMode::kRead:
      flags |= FILE_FLAG_SEQUENTIAL_SCAN;
      break;
    case HostOpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case HostOpenMode::kCreate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case HostOpenMode::kCreateNew:
      // Held: others may read the new file, but neither write, rename nor
      // erase it while a handle is open; the run renames and erases it
      // through its own handle (DELETE access).
      access = GENERIC_WRITE | DELETE;
      disposition = CREATE_NEW;
      sharing = FILE_SHARE_READ;
      break;
  }
  // The handle is not inherited.
  HANDLE file = CreateFileW(WidePath(path).c_str(), access, sharing, nullptr, disposition, flags,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *handle = kNoHandle;
    return FailedCall(IoOperation::kOpen);
  }
  *handle = reinterpret_cast<HostHandle>(file);
  return HostResult{};
}

HostResult Win32Host::Read(HostHandle handle, unsigned char* into, std::size_t count,
                           std::size_t* got) {
  DWORD done = 0;
  *got = 0;
  if (!ReadFile(AsHandle(handle), into, TransferCount(count), &done, nullptr)) {
    DWORD error = GetLastError();
    // A pipe whose writer has gone has ended.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return HostResult{};
    return FailedCall(error, IoOperation::kRead);
  }
  *got = done;
  return HostResult{};
}

HostResult Win32Host::Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                            std::size_t* written) {
  HANDLE file = AsHandle(handle);
  *written = 0;
  if (g_output.moves_by_calls && file == g_output.handle) {
    HostResult result = WriteMovingCursor(file, bytes, count);
    if (result.code == 0) *written = count;
    return result;
  }
  DWORD done = 0;
  if (!WriteFile(file, bytes, TransferCount(count), &done, nullptr)) {
    return FailedCall(IoOperation::kWrite);
  }
  *written = done;
  return HostResult{};
}

HostResult Win32Host::Close(HostHandle handle) {
  return CloseHandle(AsHandle(handle)) ? HostResult{} : FailedCall(IoOperation::kClose);
}

HostResult Win32Host::Length(HostHandle handle, std::int64_t* bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle), &size)) {
    *bytes = 0;
    return FailedCall(IoOperation::kRead);
  }
  *bytes = size.QuadPart;
  return HostResult{};
}

HostResult Win32Host::Erase(const std::string& path) {
  std::wstring wide = WidePath(path);
  return RetriedWhileShared([&] { return DeleteFileW(wide.c_str()); })
             ? HostResult{}
             : FailedCall(IoOperation::kErase);
}

HostResult Win32Host::Replace(const std::string& from, const std::string& to, HostHandle held) {
  if (held == kNoHandle) {
    // Write-through: the call returns once the new name is on the disk.
    std::wstring wide_from = WidePath(from);
    std::wstring wide_to = WidePath(to);
    return RetriedWhileShared(
               [&] {
                 return MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
               },
               wide_to)
               ? HostResult{}
               : FailedCall(IoOperation::kRename);
  }
  // A held file is not shared: it is renamed through the run's own handle,
  // then flushed, as a write-through move does.
  std::wstring target = NtPath(to);
  if (target.empty()) return FailedCall(IoOperation::kRename);
  std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(target.begin(), target.end(), info->FileName);
  // The file it replaces may still be open in the run that wrote it.
  if (!RetriedWhileShared(
          [&] {
            return SetFileInformationByHandle(AsHandle(held), FileRenameInfo, info,
                                              static_cast<DWORD>(buffer.size()));
          },
          WidePath(to))) {
    return FailedCall(IoOperation::kRename);
  }
  return FlushFileBuffers(AsHandle(held)) ? HostResult{} : FailedCall(IoOperation::kWrite);
}

HostResult Win32Host::Link(const std::string& from, const std::string& to) {
  // A file that is open somewhere without sharing its deletion takes a
  // second name, but that name could then be neither renamed nor erased:
  // the link waits until the file could be erased, as Erase does.
  std::wstring wide_from = WidePath(from);
  // The wait is the swap's first step, before anything has changed: a stop
  // request ends it, and the run acts on the request (kHostInterrupted).
  bool held = false;
  bool stopped = false;
  RetriedWhileShared([&] {
    if (StopPending()) {
      stopped = true;
      return true;
    }
    held = OpenWithoutSharingDeletion(wide_from);
    if (held) SetLastError(ERROR_SHARING_VIOLATION);
    return !held;
  });
  if (stopped) return HostResult{kHostInterrupted, {}};
  if (held) return HostResult{kHostHeld, ErrorMessage(ERROR_SHARING_VIOLATION)};
  // Any other failure of the look is the link's to meet and tell.
  if (CreateHardLinkW(WidePath(to).c_str(), wide_from.c_str(), nullptr)) return HostResult{};
  // FAT volumes have no second names.
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) {
    return HostResult{kHostUnsupported, {}};
  }
  return FailedCall(error, IoOperation::kRename);
}

HostResult Win32Host::Duplicate(HostHandle handle, HostHandle* copy) {
  HANDLE duplicate = nullptr;
  *copy = kNoHandle;
  if (!DuplicateHandle(GetCurrentProcess(), AsHandle(handle), GetCurrentProcess(), &duplicate, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return FailedCall(IoOperation::kOpen);
  }
  *copy = reinterpret_cast<HostHandle>(duplicate);
  return HostResult{};
}

HostResult Win32Host::Sync(HostHandle handle) {
  return FlushFileBuffers(AsHandle(handle)) ? HostResult{} : FailedCall(IoOperation::kWrite);
}

// A directory's names reach the disk with the write-through renames above;
// Windows has no flush of a directory for a program without administrator
// rights.
HostResult Win32Host::SyncDirectory(const std::string&) { return HostResult{}; }

HostResult Win32Host::RemoveStale(const std::string& path) {
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return HostResult{};
    return FailedCall(error, IoOperation::kErase);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return FailedCall(ERROR_ACCESS_DENIED, IoOperation::kErase);
  }
  if (DeleteFileW(wide.c_str())) return HostResult{};
  // A file that a live run holds is not shared for erasing.
  DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return HostResult{kHostHeld, {}};
  if (error == ERROR_FILE_NOT_FOUND) return HostResult{};
  return FailedCall(error, IoOperation::kErase);
}

HostResult Win32Host::Discard(HostHandle handle, const std::string& path) {
  // Erased through the run's own handle, which is the only one that may.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  BOOL marked = SetFileInformationByHandle(AsHandle(handle), FileDispositionInfo, &disposition,
                                           sizeof disposition);
  HostResult result = marked ? HostResult{} : FailedCall(IoOperation::kErase);
  CloseHandle(AsHandle(handle));
  if (!marked && DeleteFileW(WidePath(path).c_str())) result = HostResult{};
  return result;
}

bool Win32Host::MayCreateIn(const std::string& directory) {
  std::wstring wide = WideDirectory(directory);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  return SecurityAllows(wide, FILE_ADD_FILE);
}

// A file may lose its name to a rename or a replacement when its own
// security grants delete, or its folder's grants deleting its entries.
bool Win32Host::MayReplace(const std::string& path) {
  std::wstring wide = WidePath(path);
  if (path.empty() || GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return SecurityAllows(wide, DELETE) || SecurityAllows(WideDirectory(folder), FILE_DELETE_CHILD);
}

HostHandle Win32Host::StandardStream(HostStream stream) {
  return reinterpret_cast<HostHandle>(GetStdHandle(StandardHandleId(stream)));
}

std::string Win32Host::ReasonText(HostReason reason) {
  switch (reason) {
    case HostReason::kNotFound:
      return ErrorMessage(ERROR_FILE_NOT_FOUND);
    case HostReason::kPathNotFound:
      return ErrorMessage(ERROR_PATH_NOT_FOUND);
    case HostReason::kIsDirectory:
      return "It is a folder, not a file.";
    case HostReason::kReadOnly:
      break;
  }
  return "The file's read-only attribute is set.";
}

std::string Win32Host::FullPath(const std::string& path) {
  std::wstring wide = WideDirectory(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  std::string bytes;
  for (wchar_t c : full) {
    int byte = Cp437Byte(c);
    bytes.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
  }
  return bytes;
}

bool Win32Host::OutputIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool Win32Host::KeyboardIsTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

int Win32Host::KeyPoll() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  switch (Input()) {
    case InputKind::kConsole:
      return ConsoleKeyPoll(input);
    case InputKind::kPipe:
      return PipeKeyPoll(input);
    case InputKind::kDisk:
      return DiskKeyRead(input);
    case InputKind::kNone:
      break;
  }
  return kKeyboardFinished;
}

void Win32Host::DiscardTypedInput() {
  if (Input() == InputKind::kConsole) FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

void Win32Host::ConsoleStart() {
  AcquireSRWLockExclusive(&g_wake_lock);
  g_request_taken = false;
  ReleaseSRWLockExclusive(&g_wake_lock);
  g_break_requested.store(false);
  g_stop_event.store(0);
  g_request_waiting.store(0);
  g_input_known = false;
  if (g_request_signal == nullptr) g_request_signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_request_signal != nullptr) ResetEvent(g_request_signal);
  if (g_run_thread == nullptr &&
      !DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_run_thread,
                       0, FALSE, DUPLICATE_SAME_ACCESS)) {
    g_run_thread = nullptr;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  g_output = ConsoleOutput();
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
    return;
  }
  g_output.handle = output;
  g_output.moves_by_calls = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0;
  // The bulletin's text is code page 437 bytes, written as they are.
  UINT found = GetConsoleOutputCP();
  if (found != 437 && SetConsoleOutputCP(437)) {
    g_output.found_code_page = found;
    SetUnhandledExceptionFilter(OnCrash);
  }
}

// Called only when g_request_waiting is set (and by tests), so that a run
// without requests never resets the event.
StopRequest Win32Host::TakeStopRequest() {
  StopRequest request;
  AcquireSRWLockExclusive(&g_wake_lock);
  g_request_waiting.store(0);
  if (g_request_signal != nullptr) ResetEvent(g_request_signal);
  if (int event = g_stop_event.exchange(0); event != 0) {
    request.kind = StopKind::kStop;
    request.signal_number = event;
  } else if (g_break_requested.exchange(false)) {
    request.kind = StopKind::kBreak;
  }
  // A break noticed with a stop stays for the next call.
  if (StopPending()) {
    g_request_waiting.store(1);
    if (g_request_signal != nullptr) SetEvent(g_request_signal);
  }
  if (request.kind != StopKind::kNone) g_request_taken = true;
  ReleaseSRWLockExclusive(&g_wake_lock);
  return request;
}

const std::atomic<int>* Win32Host::StopRequestFlag() { return &g_request_waiting; }

ClockReading Win32Host::ReadClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockReading{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

std::int64_t Win32Host::MonotonicNs() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER ticks_per_second;
    QueryPerformanceFrequency(&ticks_per_second);
    return static_cast<std::int64_t>(ticks_per_second.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::int64_t ticks = now.QuadPart;
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

std::vector<std::string> Win32Host::Arguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    std::string bytes;
    for (const wchar_t* c = wide[i]; *c != L'\0'; ++c) {
      int byte = Cp437Byte(*c);
      bytes.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
    }
    arguments.push_back(std::move(bytes));
  }
  LocalFree(wide);
  return arguments;
}

void Win32Host::PrepareStandardStreams() {
  // A drive without a medium fails its call instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (DWORD id : {STD_INPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (!HandleMissing(GetStdHandle(id))) continue;
    DWORD access = id == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(id, null_device);
  }
}

void Win32Host::EndProcess(int exit_code) {
  RestoreConsole();
  ExitProcess(static_cast<UINT>(exit_code));
}

void Win32Host::EndBySignal(int) {
  RestoreConsole();
  ExitProcess(kEndedByConsoleEvent);
}

void Win32Host::ConsoleRestore() { RestoreConsole(); }

// The crash filter gives the console back only: the temporary file, which
// the run holds unshared, stays for the next run to remove, as after a kill.
void Win32Host::EraseOnCrash(const std::string&) {}

Host& SystemHost() {
  static Win32Host host;
  return host;
}
