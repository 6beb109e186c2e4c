// The configuration file: any bytes are written to a file, read back as the
// nine lines and checked. The lines must be those of a plain reading of the
// bytes (CR ends a line, an LF right after it belongs to the line end,
// Ctrl-Z ends the file, 255 characters kept), and the check must either
// give settings taken from those lines or an error message.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "require.h"
#include "config/settings.h"
#include "host/host.h"
#include "dos/io_result.h"
#include "dos/session.h"
#include "text/text_helpers.h"

namespace {

constexpr char kConfigName[] = "fuzz.cfg";

void ExpectedLines(const std::uint8_t* data, std::size_t size, std::string (&lines)[kSettingLineCount]) {
  std::size_t pos = 0;
  bool ended = false;
  for (std::string& line : lines) {
    line.clear();
    while (!ended) {
      if (pos >= size || data[pos] == 0x1A) {
        ended = true;
        break;
      }
      unsigned char c = data[pos++];
      if (c == '\r') {
        if (pos < size && data[pos] == '\n') ++pos;
        break;
      }
      if (line.size() < 255) line.push_back(static_cast<char>(c));
    }
  }
}

void WriteFile(const std::uint8_t* data, std::size_t size) {
  int fd = open(kConfigName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Require(fd >= 0);
  Require(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir_template[] = "/tmp/candles-fuzz-config-XXXXXX";
  Require(mkdtemp(dir_template) != nullptr);
  Require(chdir(dir_template) == 0);
  static std::string dir = dir_template;
  std::atexit([] {
    unlink((dir + "/" + kConfigName).c_str());
    rmdir(dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input reads the file in a DOS session of its own, as a run does.
  DosSession session(SystemHost());
  WriteFile(data, size);
  SettingLines read = ReadSettingLines(kConfigName);
  Require(!IoResultPending());
  Require(read.io_result == 0);

  std::string expected[kSettingLineCount];
  ExpectedLines(data, size, expected);
  for (int i = 0; i < kSettingLineCount; ++i) Require(read.lines[i].view() == expected[i]);

  SettingsCheck check = CheckSettingLines(read.lines, read.io_result);
  const Settings& s = check.settings;
  Require(s.bulletin_path == read.lines[0]);
  Require(s.board_name == read.lines[3]);
  Require(s.min_level == ParseInt16(read.lines[5]));
  if (check.error.empty()) {
    // Every switch line starts with one of its two letters in either case,
    // and the main directory gets its backslash unless it has no room left.
    const Text& dir = read.lines[1];
    bool has_backslash = !dir.empty() && dir.At(dir.size()) == '\\';
    if (has_backslash || dir.size() == Text::kCapacity) {
      Require(s.main_dir == dir);
    } else {
      Require(s.main_dir == dir + "\\");
    }
    Require(s.use_alias == (UpperChar(read.lines[6].At(1)) == 'A'));
    Require(s.month_section == (UpperChar(read.lines[7].At(1)) == 'Y'));
    Require(s.whole_month == (UpperChar(read.lines[8].At(1)) == 'A'));
  } else {
    Require(check.error.view().substr(0, 8) == "Error:  ");
  }

  // A failed read is reported before any switch is looked at.
  SettingsCheck failed = CheckSettingLines(read.lines, 100);
  Require(failed.error == "Error:  an error occured reading the configuration file.");
  return 0;
}
