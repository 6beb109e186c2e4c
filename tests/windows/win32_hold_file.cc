// win32-hold-file PATH MILLISECONDS: opens PATH for reading, sharing its
// reading and writing but not its deletion (as another program that reads
// the bulletin may), says "holding" on standard output, keeps it open for
// MILLISECONDS and then closes it. Exit code 0, or 1 (and "not opened") when
// PATH cannot be opened.
//
// The end-to-end tests of the Windows programs hold a board's bulletin with
// it, so that a run meets a file it must wait for; under wine that is a
// sharing rule of wine's own, which only a Windows program can set up.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: win32-hold-file PATH MILLISECONDS\n", stderr);
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::puts("not opened");
    return 1;
  }
  std::puts("holding");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
