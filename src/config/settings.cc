#include "config/settings.h"

#include <string>
#include <utility>

#include "dos/console.h"
#include "dos/dos_files.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"
#include "dos/text_file.h"

namespace {

// One of the switch lines 7 to 9: its first character, upper-cased, must be
// one of the two letters; `when_true` gives true.
struct SwitchLine {
  int line_number;
  char when_true;
  char when_false;
  const char* message_start;
};

constexpr SwitchLine kUseAliasLine{7, 'A', 'N', "Error:  Invalid name/alias switch in config line 7 ("};
constexpr SwitchLine kMonthSectionLine{8, 'Y', 'N',
                                       "Error:  Invalid month toggle switch in config line 8 ("};
constexpr SwitchLine kWholeMonthLine{
    9, 'A', 'R', "Error:  Invalid month list toggle switch in config line 9 ("};

// Reads `line` as the switch; false with the check's error and reason set
// when it is invalid.
bool ReadSwitch(const SwitchLine& rule, const Text& line, bool& value, SettingsCheck& check) {
  char first = line.empty() ? '\0' : UpperChar(line.At(1));
  if (line.empty() || (first != rule.when_true && first != rule.when_false)) {
    check.error = rule.message_start + line + ").";
    check.reason = "line " + std::to_string(rule.line_number) + " must start with " +
                   rule.when_true + " or " + rule.when_false;
    return false;
  }
  value = first == rule.when_true;
  return true;
}

// The main directory line with a backslash at its end: "C:\BBS" ->
// "C:\BBS\", "" -> "\"; a line of 255 characters has no room left and
// stays as it is.
Text WithFinalBackslash(const Text& line) {
  Text folder = line;
  if (folder.empty() || folder.At(folder.size()) != '\\') folder.Append('\\');
  return folder;
}

}  // namespace

Text ConfigPath(const Text& parameter) {
  return parameter.empty() ? Text(kDefaultConfigPath) : parameter;
}

SettingsCheck CheckSettingLines(const Text (&lines)[kSettingLineCount], int io_result) {
  SettingsCheck check;
  Settings& s = check.settings;
  s.bulletin_path = lines[0];
  s.main_dir = WithFinalBackslash(lines[1]);
  s.colour_flag = lines[2];
  s.board_name = lines[3];
  s.today_trailer = lines[4];
  s.min_level = ParseInt16(lines[5]);
  if (io_result != 0) {
    check.error = "Error:  an error occured reading the configuration file.";
    return check;
  }
  if (!ReadSwitch(kUseAliasLine, lines[6], s.use_alias, check)) return check;
  if (!ReadSwitch(kMonthSectionLine, lines[7], s.month_section, check)) return check;
  ReadSwitch(kWholeMonthLine, lines[8], s.whole_month, check);
  return check;
}

namespace {

// The nine lines of `file`, opened or not, and the I/O result after them.
SettingLines ReadOpenedLines(TextFile& file) {
  SettingLines read;
  for (Text& line : read.lines) line = ReadTextLine(file);
  // A file that never opened is not closed: its open's code stays the one
  // taken.
  if (file.mode != TextFileMode::kClosed) CloseTextFile(file);
  read.io_result = TakeIoResult();
  return read;
}

}  // namespace

SettingLines ReadSettingLines(const Text& path) {
  TextFile file;
  OpenTextForReading(file, path);
  return ReadOpenedLines(file);
}

SettingLines ReadSettingLinesAt(const HostPath& path) {
  TextFile file;
  HostFile host = OpenResolvedFile(path, HostOpenMode::kRead);
  if (host.handle != kNoHandle) OpenTextForReadingFrom(file, std::move(host));
  return ReadOpenedLines(file);
}

bool LinesEndInLfAlone(const SettingLines& read) {
  for (const Text& line : read.lines) {
    if (line.view().find('\n') != std::string_view::npos) return true;
  }
  return false;
}

std::string LfLineEndsReason(const std::string& host_path) {
  const std::string file = FullNameAt(host_path);
  return "the lines end in LF alone, not CR LF (DOS text): mend it with unix2dos " + file +
         ", or save it with the editor's DOS line ends";
}

Outcome LoadSettings(const Text& path, Settings& settings) {
  // Found once: the file is read, and a problem with it told, at the host
  // path it was found at.
  const FoundFile config = FindFile(path);
  if (config.existence != FileExistence::kExists) {
    ConsoleWriteLineEnd();
    ConsoleWrite("Error:  configuration file " + path + " does not exist!");
    ConsoleWriteLineEnd();
    ReportFailure();
    return EndRun();
  }
  ConsoleWriteLineEnd();
  ConsoleWrite("Config file:  " + path);
  ConsoleWriteLineEnd();

  SettingLines read = ReadSettingLinesAt(config.path);
  SettingsCheck check = CheckSettingLines(read.lines, read.io_result);
  if (!check.error.empty()) {
    ConsoleWrite(check.error);
    ConsoleWriteLineEnd();
    if (read.io_result != 0) {
      ReportFailure();
      return EndRun();
    }
    // LF alone ends no line: the nine lines read as one, and whichever
    // switch gets blamed, the line ends are what to mend.
    ReportProblemAt(config.path.path,
                    LinesEndInLfAlone(read) ? LfLineEndsReason(config.path.path) : check.reason);
    return EndRun();
  }
  settings = check.settings;
  return GoOn();
}
