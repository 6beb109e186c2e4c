// Preloaded into wine by the tests of the Windows runner (scripts/wine-run.sh)
// and of the pipe helper: makes wine fail to start the processes it is told
// to, the way wine now and then fails by itself. Wine maps a process's
// shared user data at 0x7ffe0000 before any code of the program runs; this
// library takes that address first, so that wine reports "failed to map the
// shared user data" and the process ends with exit code 1.
//
//   CANDLES_TEST_WINE_STARTS=FILE          counts the processes wine starts
//   CANDLES_TEST_FAILED_WINE_STARTS=2,3    the ones that fail (1 = the first)
//
// A process is counted in the last stage of wine's loader, the one that maps
// the shared user data (the loader has set WINELOADERNOEXEC for it); the
// shells and tools on the way there are not.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Adds one to the count in `path` and gives the new count.
int CountStart(const char* path) {
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  flock(fd, LOCK_EX);
  char text[32] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  int count = (got > 0 ? std::atoi(text) : 0) + 1;
  int length = std::snprintf(text, sizeof text, "%d\n", count);
  if (pwrite(fd, text, static_cast<std::size_t>(length), 0) != length) count = 0;
  close(fd);  // also releases the lock
  return count;
}

__attribute__((constructor)) void FailChosenWineStarts() {
  const char* counter = std::getenv("CANDLES_TEST_WINE_STARTS");
  const char* failing = std::getenv("CANDLES_TEST_FAILED_WINE_STARTS");
  if (counter == nullptr || failing == nullptr || std::getenv("WINELOADERNOEXEC") == nullptr) {
    return;
  }
  std::string list = std::string(",") + failing + ",";
  std::string start = "," + std::to_string(CountStart(counter)) + ",";
  if (list.find(start) == std::string::npos) return;
  mmap(reinterpret_cast<void*>(0x7ffe0000), 0x10000, PROT_NONE,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
}

}  // namespace
