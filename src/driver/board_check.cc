#include "driver/board_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "bulletin/bulletin_file.h"
#include "bulletin/bulletin_layout.h"
#include "config/settings.h"
#include "config/today_date.h"
#include "lists/name_list.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/heap_budget.h"
#include "platform/host_io.h"
#include "platform/io_result.h"
#include "platform/record_file.h"
#include "platform/session.h"
#include "userfile/birthday_scan.h"
#include "userfile/user_record.h"

namespace {

constexpr int kScreenColumns = 80;

struct Report {
  std::string text;
  int problems = 0;

  void Line(const std::string& line) { text += line + "\n"; }
  void Problem(const std::string& what) {
    ++problems;
    Line("problem: " + what);
  }
};

std::string Str(const Text& text) { return std::string(text.view()); }

std::string Quoted(const Text& text) { return "\"" + Str(text) + "\""; }

// "bbs\mwork\users.dat -> bbs/MWORK/users.dat (file)" and what it is now.
struct Resolved {
  HostPath path;
  HostEntry entry;
};

Resolved Resolve(const Text& dos_name) {
  Resolved resolved;
  resolved.path = ResolveDosName(dos_name.view());
  if (resolved.path.last_found) Host().inspect(resolved.path.path, &resolved.entry);
  return resolved;
}

std::string Describe(const Resolved& r) {
  if (r.path.path.empty()) return "(no path)";
  std::string what;
  if (r.path.directory_missing) {
    what = "a directory on the way is missing";
  } else if (!r.entry.exists) {
    what = "does not exist";
  } else if (r.entry.directory) {
    what = "exists, a directory";
  } else {
    what = r.entry.read_only ? "exists, read-only" : "exists";
  }
  return r.path.path + " (" + what + ")";
}

bool EndsInBlank(const Text& text) {
  return !text.empty() && (text.At(text.size()) == ' ' || text.At(text.size()) == '\t');
}

// The directory part of a host path ("" for the working directory).
std::string Directory(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

void CheckConfigText(const SettingLines& read, Report& report) {
  if (read.lines[0].view().starts_with("\xEF\xBB\xBF")) {
    report.Problem("the configuration starts with a UTF-8 byte-order mark (save it as plain DOS text)");
  }
  for (const Text& line : read.lines) {
    if (line.view().find('\n') != std::string_view::npos) {
      report.Problem("the configuration's lines end in LF alone; they must end in CR LF");
      break;
    }
  }
  if (EndsInBlank(read.lines[0])) report.Problem("line 1 (bulletin path) ends in a blank");
  if (EndsInBlank(read.lines[1])) report.Problem("line 2 (main directory) ends in a blank");
}

void ShowSettings(const Settings& s, const Text& level_text, Report& report) {
  ParsedInt level = ParseInt(level_text);
  report.Line("  1 bulletin path:   " + Quoted(s.bulletin_path) +
              (s.bulletin_path.empty() ? " (standard output)" : ""));
  report.Line("  2 main directory:  " + Quoted(s.main_dir));
  report.Line("  3 colour:          " + Quoted(s.colour_flag) +
              (ColourOn(s.colour_flag) ? " (colour codes on)" : " (plain text)"));
  report.Line("  4 board name:      " + Quoted(s.board_name));
  report.Line("  5 today's trailer: " + Quoted(s.today_trailer));
  report.Line("  6 minimum level:   " + std::to_string(s.min_level) +
              (level.error_position == 0 ? " (a valid number)" : " (not a valid number: " +
                                                       Quoted(level_text) + " counts as 0)"));
  report.Line(std::string("  7 names:           ") + (s.use_alias ? "aliases" : "real names"));
  report.Line(std::string("  8 month section:   ") + (s.month_section ? "on" : "off"));
  report.Line(std::string("  9 month list:      ") +
              (s.whole_month ? "the whole month" : "the remaining days"));
}

void CheckBulletinPath(const Settings& s, Report& report) {
  if (s.bulletin_path.empty()) {
    report.Line("Bulletin: standard output");
    return;
  }
  Resolved bulletin = Resolve(s.bulletin_path);
  report.Line("Bulletin: " + Str(s.bulletin_path) + " -> " + Describe(bulletin));
  if (bulletin.path.directory_missing) {
    report.Problem("the bulletin's directory does not exist");
    return;
  }
  if (bulletin.entry.directory) {
    report.Problem("the bulletin path names a directory");
    return;
  }
  if (bulletin.entry.exists && bulletin.entry.read_only) {
    report.Problem("the bulletin is read-only: the run cannot replace it");
  }
  if (bulletin.entry.exists && SameDosName(CutDosName(s.bulletin_path.view()),
                                           CutDosName(BackupNameFor(s.bulletin_path).view()))) {
    report.Problem("the bulletin's backup name is the bulletin itself (a name ending in BAK)");
  }
  if (!Host().may_create_in(Directory(bulletin.path.path))) {
    report.Problem("the bulletin's directory is not writable");
  }
}

struct UserFileCount {
  bool opened = false;
  std::int64_t records = 0;
  bool read_failed = false;
  std::int64_t today = 0;
  std::int64_t month = 0;
};

// Reads every whole record as the scan does and counts the names today's
// and this month's lists would get; files them while the name store holds
// them, so that the bulletin's lines can be looked at.
UserFileCount CountBirthdays(const Edition& edition, const ScanInputs& inputs,
                             BirthdayLists& lists, bool& lists_whole) {
  UserFileCount count;
  RecordFile users;
  OpenRecordFile(users, inputs.main_dir + "mwork\\users.dat", edition.layout.record_size_bytes);
  if (TakeIoResult() != 0) return count;
  count.opened = true;
  lists_whole = true;
  std::int64_t length = RecordFileLength(users);
  while (TakeIoResult() == 0 && RecordFilePosition(users) + static_cast<std::int64_t>(
                                    edition.layout.record_size_bytes) <= length) {
    const unsigned char* record = ReadRecord(users);
    if (record == nullptr) {
      count.read_failed = true;
      break;
    }
    ++count.records;
    DecodedUser user = DecodeUserRecord(edition.layout, record, inputs.use_alias);
    BirthdayMatch match = MatchBirthday(user, inputs);
    if (match.today) {
      ++count.today;
      ++lists.today_count;
      lists_whole = lists_whole && FileName(lists.today, user.listed_name, user.birth_date_text);
    }
    if (match.month) {
      ++count.month;
      ++lists.month_count;
      lists_whole = lists_whole &&
                    FileName(lists.days[match.month_day], user.listed_name, user.birth_date_text);
    }
  }
  CloseRecordFile(users);
  TakeIoResult();
  return count;
}

// How many of the whole records in `bytes` hold a birth date of the form
// "MM/DD/YY" where `layout` puts it.
int DatesAt(const UserRecordLayout& layout, const std::string& bytes) {
  int dates = 0;
  for (std::size_t at = 0; at + layout.record_size_bytes <= bytes.size();
       at += layout.record_size_bytes) {
    std::string_view date(bytes.data() + at + layout.birth_date.offset, 8);
    bool shaped = true;
    for (std::size_t i = 0; i < 8; ++i) {
      bool slash = i == 2 || i == 5;
      shaped = shaped && (slash ? date[i] == '/' : date[i] >= '0' && date[i] <= '9');
    }
    if (shaped) ++dates;
  }
  return dates;
}

// A file of the other edition's records: read in the other layout, more of
// its first records hold birth dates than in ours.
bool LooksLikeOtherEdition(const Edition& edition, const Text& name) {
  const UserRecordLayout& other = &edition.layout == &kLayout5xx ? kLayout10 : kLayout5xx;
  HostHandle handle = OpenExistingFile(name, HostOpenMode::kRead);
  if (handle == kNoHandle) {
    TakeIoResult();
    return false;
  }
  std::string bytes(64 * 1024, '\0');
  std::size_t got = 0;
  ReadFromHost(handle, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), &got);
  CloseHostHandle(handle);
  TakeIoResult();
  bytes.resize(got);
  return DatesAt(other, bytes) > DatesAt(edition.layout, bytes);
}

void CheckUserFile(const Edition& edition, const Settings& s, const TodayDate& today,
                   Report& report) {
  Text name = s.main_dir + "mwork\\users.dat";
  Resolved main_dir = Resolve(s.main_dir + ".");
  Resolved user_file = Resolve(name);
  report.Line("Main directory: " + Str(s.main_dir) + " -> " + Describe(main_dir));
  report.Line("User file: " + Str(name) + " -> " + Describe(user_file));
  if (!main_dir.entry.exists || !main_dir.entry.directory) {
    report.Problem("the main directory does not exist");
  }
  if (!user_file.entry.exists || user_file.entry.directory) {
    report.Problem("the user file does not exist");
    return;
  }

  ScanInputs inputs{&edition.layout, s.main_dir,       s.use_alias,   s.min_level,
                    s.whole_month,   today.month_text, today.day_text};
  BirthdayLists lists;
  bool lists_whole = false;
  UserFileCount count = CountBirthdays(edition, inputs, lists, lists_whole);
  if (!count.opened) {
    report.Problem("the user file cannot be opened for reading");
    return;
  }
  std::int64_t length = 0;
  HostHandle handle = OpenExistingFile(name, HostOpenMode::kRead);
  if (handle != kNoHandle) {
    Host().length(handle, &length);
    CloseHostHandle(handle);
  }
  TakeIoResult();
  auto record_bytes = static_cast<std::int64_t>(edition.layout.record_size_bytes);
  report.Line("  " + std::to_string(length / record_bytes) + " records of " +
              std::to_string(record_bytes) + " bytes (" + std::to_string(length) + " bytes)");
  if (length % record_bytes != 0) {
    report.Problem("the user file's size is not a whole number of " + std::to_string(record_bytes) +
                   "-byte records: the run ends with a read error after the last whole record");
  }
  if (LooksLikeOtherEdition(edition, name)) {
    report.Problem(std::string("the user file looks like the other edition's (") +
                   (&edition.layout == &kLayout5xx ? "candles10" : "candles5") + ")");
  }
  if (count.read_failed) report.Problem("a record of the user file cannot be read");

  std::int64_t store = kHeapBudgetBytes / ((kNameNodeBlockBytes + 7) / 8 * 8);
  report.Line("Birthdays: " + std::to_string(count.today) + " today (" + Str(today.month_text) +
              "/" + Str(today.day_text) + "), " + std::to_string(count.month) +
              " this month; the name store holds " + std::to_string(store));
  if (count.today + count.month > store) {
    report.Problem("today's and this month's birthdays (" +
                   std::to_string(count.today + count.month) + ") exceed the name store (" +
                   std::to_string(store) + "): the run ends with runtime error 203");
  }
  if (!lists_whole) {
    FreeLists(lists);
    return;
  }

  // Every line the bulletin would have, measured on the caller's screen.
  struct Widths {
    BulletinColours colours;
    Report* report;
    int line_number;
  } widths{ColoursFor(s.colour_flag), &report, ColourOn(s.colour_flag) ? 1 : 0};
  BulletinWording wording{today.month_name,  today.day_text,   today.year_text,
                          today.weekday_name, s.board_name,     s.today_trailer,
                          s.month_section,    s.whole_month};
  BulletinSink sink;
  sink.context = &widths;
  sink.line = [](void* context, const Text& line) {
    Widths& w = *static_cast<Widths*>(context);
    ++w.line_number;
    int columns = VisibleColumns(line, w.colours);
    if (columns > kScreenColumns) {
      w.report->Problem("bulletin line " + std::to_string(w.line_number) + " is " +
                        std::to_string(columns) + " columns wide: " + Quoted(line));
    }
  };
  ForEachBulletinLine(widths.colours, wording, lists, sink);
  FreeLists(lists);
}

}  // namespace

int CheckBoard(const Edition& edition, const char* config_path) {
  Report report;
  Text path = config_path != nullptr ? Text(config_path) : Text("candles.cfg");
  Resolved config = Resolve(path);
  report.Line("Configuration: " + Str(path) + " -> " + Describe(config));
  TodayDate today = ReadTodayDate();
  if (!FileExists(path)) {
    report.Problem(config.entry.exists && config.entry.read_only
                       ? "the configuration file is read-only: the run counts it as missing"
                       : "the configuration file does not exist");
  } else {
    SettingLines read = ReadSettingLines(path);
    SettingsCheck check = CheckSettingLines(read.lines, read.io_result);
    CheckConfigText(read, report);
    if (!check.error.empty()) {
      report.Problem("the run stops with: " + Str(check.error));
    }
    if (read.io_result == 0) {
      // Past an invalid switch the main directory has not had its
      // backslash added yet; the rest is looked at all the same.
      Text& main_dir = check.settings.main_dir;
      if (main_dir.empty() || main_dir.At(main_dir.size()) != '\\') main_dir.Append('\\');
      ShowSettings(check.settings, read.lines[5], report);
      CheckBulletinPath(check.settings, report);
      CheckUserFile(edition, check.settings, today, report);
    }
  }
  report.Line(report.problems == 0 ? "ok"
                                   : std::to_string(report.problems) +
                                         (report.problems == 1 ? " problem" : " problems"));
  WriteAllToHost(StandardOutput(), report.text);
  return report.problems == 0 ? 0 : 1;
}
