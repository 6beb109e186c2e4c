// A whole run in the process, on a board made afresh for each input:
//
//   byte 0      bulletin path form (bits 0-2) and files already on the board:
//               bit 3 a previous bulletin BDAY.TXT, bit 4 an older backup
//               BDAY.BAK, bit 5 BDAY.TXT read-only, bit 6 BDAY.BAK read-only,
//               bit 7 a bulletin sub\BDAY.TXT
//   byte 1      the user file: 0-4 present, 5 no mwork directory, 6 a
//               directory, 7 missing (the value modulo 8)
//   bytes 2-5   today: month, day, year and weekday (each reduced to range)
//   byte 6      length of the fuzzed bulletin name (path form 7)
//   bytes 7-8   length of the configuration's lines 2 on, low byte first
//   then        the fuzzed bulletin name, lines 2 on of the configuration,
//               and the user file's bytes
//
// The bulletin path (line 1) is one of a few names inside the board, or a
// name made of the input in a restricted alphabet, so that the run writes
// only inside its own board. Every other byte reaches the program as is.
//
// After the run: the user file is unchanged, the previous bulletin's bytes
// are still on the board (as the bulletin or as its backup), the exit code
// is 0, 1 or 203, and a run that ends with 0 leaves a bulletin that ends
// with its closing rule.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "require.h"
#include "bulletin/bulletin_run.h"
#include "config/settings.h"
#include "driver/edition.h"
#include "driver/heap_budget.h"
#include "driver/program.h"
#include "driver/today_date.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/io_result.h"
#include "platform/process.h"

#if CANDLES_FUZZ_EDITION == 10
const Edition kEdition{kLayout10, "TriBBS 10.0 compatible version."};
#else
const Edition kEdition{kLayout5xx, "TriBBS 5.xx compatible version."};
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderBytes = 9;
constexpr char kOldBulletin[] = "previous bulletin\r\n";
constexpr char kOldBackup[] = "older backup\r\n";

const char* const kBulletinPaths[7] = {
    "BDAY.TXT", "bday.txt", "B", "BD", "BDAY.BAK", "sub\\BDAY.TXT", "nodir\\BDAY.TXT",
};

// The characters a fuzzed bulletin name is made of.
constexpr char kNameAlphabet[] = "ABDTXYabdtxy.\\_ 1";

struct RunEnded {
  int exit_code;
};

[[noreturn]] void ThrowRunEnded(int exit_code) { throw RunEnded{exit_code}; }

fs::path g_board;
std::set<int> g_baseline_fds;

std::set<int> OpenFds() {
  std::set<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  Require(dir != nullptr);
  int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != own) fds.insert(fd);
  }
  closedir(dir);
  return fds;
}

// The run ends without closing what it had open; a process would exit.
void CloseFilesLeftOpen() {
  for (int fd : OpenFds()) {
    if (g_baseline_fds.count(fd) == 0) close(fd);
  }
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(out.good());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FuzzedName(const std::uint8_t* bytes, std::size_t count) {
  std::string name;
  for (std::size_t i = 0; i < count; ++i) {
    name.push_back(kNameAlphabet[bytes[i] % (sizeof(kNameAlphabet) - 1)]);
  }
  // No way up out of the board.
  for (std::size_t at; (at = name.find("..")) != std::string::npos;) name[at + 1] = '_';
  while (!name.empty() && name[0] == '\\') name[0] = '_';
  return name;
}

bool HoldsOldBulletin() {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(g_board)) {
    if (entry.is_regular_file() && ReadBytes(entry.path()) == kOldBulletin) return true;
  }
  return false;
}

void ResetProgramState() {
  ConsoleClose();
  TakeIoResult();
  HeapReset();
  settings = Settings();
  today_date = TodayDate();
}

int RunSteps(const char* config_name, const ClockReading& clock) {
  const char* argv[] = {"candles", config_name, nullptr};
  try {
    ConsoleStart();
    ShowBanner();
    LoadSettings(2, argv);
    ShowFreeMemory();
    today_date = TodayDateFromClock(clock);
    MakeBulletinAndReport();
    EndProcess(0);
  } catch (const RunEnded& ended) {
    return ended.exit_code;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir_template[] = "/tmp/candles-fuzz-run-XXXXXX";
  Require(mkdtemp(dir_template) != nullptr);
  g_board = fs::path(dir_template) / "board";
  std::atexit([] { fs::remove_all(g_board.parent_path()); });
  // The console must not wait for or read a keyboard, and its text and a
  // bulletin sent to standard output go nowhere.
  int null_fd = open("/dev/null", O_RDWR);
  Require(null_fd >= 0);
  dup2(null_fd, STDIN_FILENO);
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
  SetEndProcessHandler(ThrowRunEnded);
  g_baseline_fds = OpenFds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  std::uint8_t files = data[0];
  int user_file_form = data[1] % 8;
  ClockReading clock{1980 + data[4] % 60, data[2] % 12 + 1, data[3] % 31 + 1, data[5] % 7};
  std::size_t rest = size - kHeaderBytes;
  std::size_t name_length = std::min<std::size_t>(data[6], rest);
  std::size_t config_length =
      std::min<std::size_t>(static_cast<std::size_t>(data[7] | (data[8] << 8)), rest - name_length);
  const std::uint8_t* name_bytes = data + kHeaderBytes;
  std::string_view config_rest(reinterpret_cast<const char*>(name_bytes + name_length), config_length);
  std::string_view user_bytes(config_rest.data() + config_length, rest - name_length - config_length);

  // The board.
  fs::remove_all(g_board);
  fs::create_directories(g_board / "sub");
  Require(chdir(g_board.c_str()) == 0);
  if (user_file_form != 5) fs::create_directory(g_board / "mwork");
  if (user_file_form == 6) fs::create_directory(g_board / "mwork" / "users.dat");
  if (user_file_form < 5) WriteBytes(g_board / "mwork" / "users.dat", user_bytes);
  if (files & 0x08) WriteBytes(g_board / "BDAY.TXT", kOldBulletin);
  if (files & 0x10) WriteBytes(g_board / "BDAY.BAK", kOldBackup);
  if (files & 0x20) chmod((g_board / "BDAY.TXT").c_str(), 0444);
  if (files & 0x40) chmod((g_board / "BDAY.BAK").c_str(), 0444);
  if (files & 0x80) WriteBytes(g_board / "sub" / "BDAY.TXT", kOldBackup);
  int path_form = files & 0x07;
  std::string bulletin_path =
      path_form < 7 ? kBulletinPaths[path_form] : FuzzedName(name_bytes, name_length);
  WriteBytes(g_board / "candles.cfg", bulletin_path + "\r\n" + std::string(config_rest));

  ResetProgramState();
  int exit_code = RunSteps("candles.cfg", clock);
  Text written_path = settings.bulletin_path;
  CloseFilesLeftOpen();
  ResetProgramState();

  Require(exit_code == 0 || exit_code == 1 || exit_code == 203);
  if (user_file_form < 5) Require(ReadBytes(g_board / "mwork" / "users.dat") == user_bytes);
  if (files & 0x08) Require(HoldsOldBulletin());
  if (exit_code == 0 && !written_path.empty()) {
    // The file the run wrote ends with the closing rule.
    HostPath written = ResolveDosName(written_path.view());
    std::string bulletin = ReadBytes(written.path);
    Require(bulletin.size() >= 78 &&
            bulletin.compare(bulletin.size() - 78, 78, std::string(76, '\xC4') + "\r\n") == 0);
  }
  return 0;
}
