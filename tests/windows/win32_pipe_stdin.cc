// win32-pipe-stdin PROGRAM [ARGS...]: runs PROGRAM with a Win32 pipe as its
// standard input and passes on to that pipe what arrives on this program's
// own standard input; when that ends, the pipe is closed. Standard output
// and error are shared. Ends with PROGRAM's exit code (125 when it cannot be
// started; 1, and nothing read, when wine could not make its process).
//
// Under wine a Unix pipe given as standard input is no Win32 pipe (a peek
// at it fails), so the end-to-end tests run the Windows programs through
// this helper when they give them a pipe.
#include <windows.h>

#include <string>

namespace {

constexpr UINT kCannotStart = 125;

// What follows the first parameter (this program's name) of the command
// line, as it stands: PROGRAM and its parameters, quoted as they came.
const wchar_t* CommandAfterOwnName(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// Copies one read's worth of standard input into the pipe; false at the end
// of the input or when the program no longer reads the pipe.
bool ForwardOnce(HANDLE input, HANDLE pipe) {
  char buffer[4096];
  DWORD got = 0;
  if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
  DWORD written = 0;
  return WriteFile(pipe, buffer, got, &written, nullptr) && written == got;
}

HANDLE g_input = nullptr;
HANDLE g_pipe = nullptr;

DWORD WINAPI ForwardRest(void*) {
  while (ForwardOnce(g_input, g_pipe)) {
  }
  CloseHandle(g_pipe);
  return 0;
}

// An inheritable copy of one of this program's standard handles.
HANDLE Inheritable(DWORD which) {
  HANDLE copy = nullptr;
  HANDLE own = GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
  DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

int main() {
  const wchar_t* command = CommandAfterOwnName(GetCommandLineW());
  if (*command == L'\0') return kCannotStart;
  // The program's end of the pipe is inherited, this end is not.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE program_end = nullptr;
  if (!CreatePipe(&program_end, &g_pipe, &inherited, 0)) return kCannotStart;
  SetHandleInformation(g_pipe, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = program_end;
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  std::wstring line = command;  // CreateProcessW may write into it
  // The program is made suspended, and only then is any input read. Wine
  // now and then cannot make a process before any of its code runs (it
  // reports that it could not map the shared user data, and CreateProcessW
  // fails with ERROR_INTERNAL_ERROR): this program then ends the way wine
  // ends such a start, with exit code 1 and the input unread, so that the
  // runner (scripts/wine-run.sh) makes both again.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    return GetLastError() == ERROR_INTERNAL_ERROR ? 1 : kCannotStart;
  }
  CloseHandle(program_end);

  // What is already waiting goes into the pipe before the program runs, so
  // that a key is there when it first looks.
  g_input = GetStdHandle(STD_INPUT_HANDLE);
  bool more = ForwardOnce(g_input, g_pipe);
  if (!more) {
    CloseHandle(g_pipe);
    g_pipe = nullptr;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  if (more) CloseHandle(CreateThread(nullptr, 0, ForwardRest, nullptr, 0, nullptr));

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = kCannotStart;
  GetExitCodeProcess(process.hProcess, &exit_code);
  ExitProcess(exit_code);
}
