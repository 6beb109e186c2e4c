// The nine-line configuration file and the Settings it gives.
//
//   1 bulletin path        4 board name         7 N/A: real names or aliases
//   2 BBS main directory   5 text after names   8 Y/N: month section
//   3 colour flag          6 lowest user level  9 A/R: whole month or rest
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "dos/outcome.h"
#include "text/short_string.h"

struct Settings {
  Text bulletin_path;
  Text main_dir;       // ends in a backslash once loaded
  Text colour_flag;
  Text board_name;
  Text today_trailer;
  std::int16_t min_level = 0;
  bool use_alias = false;      // line 7: A
  bool month_section = false;  // line 8: Y
  bool whole_month = false;    // line 9: A
};

inline constexpr int kSettingLineCount = 9;

// The configuration a run reads when the command line names none, in the
// working directory.
inline constexpr char kDefaultConfigPath[] = "candles.cfg";

// The configuration path a parameter names: the parameter itself, or
// kDefaultConfigPath when there is none ("").
Text ConfigPath(const Text& parameter);

// What the nine lines give: the settings, or the first problem's console
// message (empty when there is none) and, for an invalid switch line, what
// the line must start with ("line 7 must start with A or N"). `io_result`
// is the code taken after the lines were read; a non-zero code is reported
// before the switches are looked at. The main directory has its backslash
// also past an invalid switch, so that the board check can look further.
struct SettingsCheck {
  Settings settings;
  Text error;
  std::string reason;  // an invalid switch: what its line must start with
};
SettingsCheck CheckSettingLines(const Text (&lines)[kSettingLineCount], int io_result);

// Reads the nine lines of the file at `path` without stopping at a failure:
// once a read fails, the lines after it read as empty texts. Returns them
// with the I/O result taken after the close: the open's own code when the
// file could not be opened.
struct SettingLines {
  Text lines[kSettingLineCount];
  int io_result = 0;
};
SettingLines ReadSettingLines(const Text& path);

// The same for a name already resolved and found to be a file.
SettingLines ReadSettingLinesAt(const HostPath& path);

// True when the file's lines end in LF alone, as an editor of Unix text
// saves them: only CR ends a line, so the lines read hold the LFs (all nine
// lines make line 1).
bool LinesEndInLfAlone(const SettingLines& read);

// What a run that finds such line ends says on standard error, whatever
// line it blames: what is wrong and how to mend the file at `host_path`
// (the configuration's name resolved).
std::string LfLineEndsReason(const std::string& host_path);

// Finds, reads and checks the configuration file at `path` and fills
// `settings`. Every problem is reported on the console and ends the run with
// exit code 1; an invalid switch in a file whose lines end in LF alone is
// blamed on the line ends on standard error.
Outcome LoadSettings(const Text& path, Settings& settings);
