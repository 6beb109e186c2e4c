/*
 * Walks through a run's preparations without carrying them out and gathers the findings in one
 * Report, which goes to standard output in a single write at the end. CheckBoard finds the
 * configuration once and hands it to CheckConfiguration, which goes on to the bulletin path and
 * then the user file if the lines could be read. The checks carry on past a problem where later
 * findings still make sense, and return early where they would not. The user file is filed into
 * real birthday lists, so that the bulletin's lines can be produced and measured. Pending I/O
 * results are taken on the way, since a code left behind would disturb later file calls.
 */
#include "driver/board_check.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bulletin/bulletin_file.h"
#include "bulletin/bulletin_layout.h"
#include "bulletin/bulletin_run.h"
#include "config/settings.h"
#include "config/today_date.h"
#include "lists/name_list.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/host_io.h"
#include "dos/io_result.h"
#include "dos/record_file.h"
#include "userfile/birthday_scan.h"
#include "userfile/edition_look.h"
#include "userfile/user_record.h"

namespace {

// The widest line that passes: 80 columns are accepted, 81 are reported.
constexpr int kScreenColumns = 80;

// The problems, in the order CheckProblemForms gives them.
enum class Problem {
  // The values serve as indexes into kProblemForms, so a problem added, removed or moved here
  // needs the same change at the same place there.
  kConfigPathCut,
  kConfigMissing,
  kConfigReadOnly,
  kConfigFolder,
  kConfigUnreadable,
  kByteOrderMark,
  kLfLineEnds,
  kBulletinPathBlank,
  kMainDirBlank,
  kRunStops,
  kBulletinFolderMissing,
  kBulletinIsFolder,
  kBulletinReadOnly,
  kBackupIsBulletin,
  kBackupInAnotherFolder,
  kBulletinFolderNotWritable,
  kOlderBackupReadOnly,
  kOlderBackupFolder,
  kNotReplaceable,
  kMainDirMissing,
  kUserFileMissing,
  kUserFileFolder,
  kUserFileUnopened,
  kPartRecord,
  kOtherEdition,
  kOtherEditionRefused,
  kRecordUnreadable,
  kNameStoreFull,
  kLineTooWide,
};

// The array takes its length from the entries, and nothing compares that length with Problem: a
// form left out would shift the texts after it and let the last problem index past the end. The
// words inside <...> are for the reader; Report::Add fills the places by position, so a caller's
// values must follow the form's order.
constexpr std::string_view kProblemForms[] = {
    "the configuration path \"<path>\" holds a blank: a run reads only \"<path>\"",
    "the configuration file does not exist",
    "the configuration file is read-only: the run counts it as missing",
    "the configuration file is a folder",
    "the configuration file cannot be read (<reason>): the run stops with: <message>",
    "the configuration starts with a UTF-8 byte-order mark (save it as plain DOS text)",
    "the configuration's lines end in LF alone; they must end in CR LF",
    "line 1 (bulletin path) ends in a blank",
    "line 2 (main directory) ends in a blank",
    "the run stops with: <message>",
    "the bulletin's folder does not exist",
    "the bulletin path names a folder",
    "the bulletin is read-only: the run cannot replace it",
    "the bulletin's backup name is the bulletin itself (a name ending in BAK)",
    "the bulletin's backup name is in another folder (a file name of fewer than 3 characters)",
    "the bulletin's folder is not writable",
    "the bulletin's older backup is read-only: the run cannot replace it",
    "the bulletin's older backup is a folder: the run cannot replace it",
    "this account may not rename or replace <file> (another account's, in a folder with the "
    "sticky bit): the run cannot put the new bulletin in place",
    "the main directory does not exist",
    "the user file does not exist",
    "the user file is a folder",
    "the user file cannot be opened for reading",
    "the user file's size is not a whole number of <number>-byte records: the run ends with a "
    "read error after the last whole record",
    "the user file looks like the other edition's (<program>)",
    "the user file is the other edition's (<program>): the run refuses it and changes nothing",
    "a record of the user file cannot be read",
    "today's and this month's birthdays (<number>) exceed the name store (<number>): the run "
    "ends with runtime error 203",
    "bulletin line <number> is <number> columns wide: \"<line>\"",
};

// What the check has to say so far. `problems` grows through Add alone, and it decides both the
// closing line and the exit code.
struct Report {
  std::string text;
  int problems = 0;

  // A control character of the board's texts (an LF inside a line, a tab)
  // shows in caret notation, so that each line of the report is one line:
  // "^J", "^I".
  void Line(const std::string& line) {
    for (char c : line) {
      // Plain char may be signed; without the cast, bytes from 0x80 up could be negative, pass the
      // test below and be shown as control characters.
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        text += '^';
        // Flipping bit 0x40 gives the caret letter: LF 0x0A becomes 0x4A, "J", and DEL 0x7F
        // becomes 0x3F, "?".
        text += static_cast<char>(byte ^ 0x40);
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  // The problem's line, its <...> filled with `values` in order.
  void Add(Problem problem, std::initializer_list<std::string> values = {}) {
    std::string_view form = kProblemForms[static_cast<int>(problem)];
    std::string line;
    auto value = values.begin();
    // Each round copies the text before a "<", puts in the next value and goes on behind the ">".
    // For "line <number> is" with the value "12", it copies "line ", adds "12", and the next round
    // copies " is".
    for (std::size_t at = 0; at < form.size();) {
      std::size_t open = form.find('<', at);
      std::size_t close = open == std::string_view::npos ? open : form.find('>', open);
      // With no complete <...> left, or no value left, the rest is copied as it stands: missing
      // values leave their places visible, and surplus values are dropped.
      if (close == std::string_view::npos || value == values.end()) {
        line.append(form.substr(at));
        break;
      }
      line.append(form.substr(at, open - at));
      // The value goes to the output without being searched, so a "<" in a board's own text is not
      // taken for a place to fill.
      line += *value++;
      at = close + 1;
    }
    ++problems;
    // Line also puts the filled-in values in caret notation, so a value holding an LF cannot split
    // the problem's line.
    Line("problem: " + line);
  }
};

std::string AsString(const Text& text) { return std::string(text.view()); }

std::string Quoted(const Text& text) { return "\"" + AsString(text) + "\""; }

// "bbs\mwork\users.dat -> bbs/MWORK/users.dat (exists)": a name resolved
// and what stands there now.
std::string Describe(const HostPath& r) {
  // Tested first, because a name without a host path has nothing to describe.
  if (r.path.empty()) return "(no path)";
  std::string what;
  // The missing folder comes before the entry's own state, as it tells more than "does not exist"
  // would.
  if (r.directory_missing) {
    what = "a folder on the way is missing";
  } else if (!r.entry.exists) {
    what = "does not exist";
  } else if (r.entry.directory) {
    what = "exists, a folder";
  } else {
    what = r.entry.read_only ? "exists, read-only" : "exists";
  }
  return r.path + " (" + what + ")";
}

// Control characters count as blanks here, tab included; the cast keeps bytes from 0x80 up from
// comparing as negative and counting too.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool EndsInBlank(const Text& text) {
  // Text positions start at 1, so At(size()) is the last character; the test for empty comes first
  // to avoid asking for position 0.
  return !text.empty() && (text.At(text.size()) == ' ' || text.At(text.size()) == '\t');
}

// The directory part of a host path ("" for the working directory).
std::string Directory(const std::string& host_path) {
  // "bbs/txt/bday.ans" gives "bbs/txt" and "bday.ans" gives "". A slash at the very front is kept,
  // since "/bday.ans" lies in "/" and not in the working directory.
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

// The configuration path the run reads against the parameter as given: a
// path with a blank inside reaches the run cut at the blank.
void CheckConfigPath(const Text& path, std::string_view given, Report& report) {
  while (!given.empty() && IsSeparator(given.front())) given.remove_prefix(1);
  while (!given.empty() && IsSeparator(given.back())) given.remove_suffix(1);
  // An empty `given`, or one of blanks alone, names no path of its own, so there is nothing to
  // compare. Otherwise the given "my board.cfg" differs from the "my" that a run would read, and
  // both are shown.
  if (!given.empty() && given != path.view()) {
    report.Add(Problem::kConfigPathCut, {std::string(given), AsString(path)});
  }
}

void CheckConfigText(const SettingLines& read, Report& report) {
  if (read.lines[0].view().starts_with("\xEF\xBB\xBF")) report.Add(Problem::kByteOrderMark);
  if (LinesEndInLfAlone(read)) report.Add(Problem::kLfLineEnds);
  if (EndsInBlank(read.lines[0])) report.Add(Problem::kBulletinPathBlank);
  if (EndsInBlank(read.lines[1])) report.Add(Problem::kMainDirBlank);
}

// A switch line as the run reads it: the setting it gives, or why it is
// invalid.
std::string Switch(const Text& line, char when_true, char when_false, const char* true_text,
                   const char* false_text) {
  // The first character decides, in either case, so "yes" matches 'Y'. An empty line gives '\0',
  // which matches neither letter and is reported as invalid.
  char first = line.empty() ? '\0' : UpperChar(line.At(1));
  if (first == when_true) return true_text;
  if (first == when_false) return false_text;
  return Quoted(line) + " is neither " + when_true + " nor " + when_false + " (invalid)";
}

void ShowSettings(const Settings& s, const Text (&lines)[kSettingLineCount], Report& report) {
  // The setting holds just the resulting number, so the line is parsed once more to tell a genuine
  // 0 from text that counts as 0. An error position of 0 means that the parse succeeded.
  ParsedInt level = ParseInt(lines[5]);
  report.Line("  1 bulletin path:   " + Quoted(s.bulletin_path) +
              (s.bulletin_path.empty() ? " (standard output)" : ""));
  report.Line("  2 main directory:  " + Quoted(s.main_dir));
  report.Line("  3 colour:          " + Quoted(s.colour_flag) +
              (ColourOn(s.colour_flag) ? " (colour codes on)" : " (plain text)"));
  report.Line("  4 board name:      " + Quoted(s.board_name));
  report.Line("  5 today's trailer: " + Quoted(s.today_trailer));
  report.Line("  6 minimum level:   " + std::to_string(s.min_level) +
              (level.error_position == 0 ? " (a valid number)" : " (not a valid number: " +
                                                       Quoted(lines[5]) + " counts as 0)"));
  // The three switches are shown from their raw lines, not from the settings, so that an invalid
  // one can be quoted.
  report.Line("  7 names:           " + Switch(lines[6], 'A', 'N', "aliases", "real names"));
  report.Line("  8 month section:   " + Switch(lines[7], 'Y', 'N', "on", "off"));
  report.Line("  9 month list:      " +
              Switch(lines[8], 'A', 'R', "the whole month", "the remaining days"));
}

void CheckBulletinPath(const Settings& s, Report& report) {
  // Without a file name there is no host file, folder or backup to look at.
  if (s.bulletin_path.empty()) {
    report.Line("Bulletin: standard output");
    return;
  }
  const HostPath bulletin = ResolveDosName(s.bulletin_path.view());
  report.Line("Bulletin: " + AsString(s.bulletin_path) + " -> " + Describe(bulletin));
  // This case and the next return, because the checks below need a file name inside an existing
  // folder.
  if (bulletin.directory_missing) {
    report.Add(Problem::kBulletinFolderMissing);
    return;
  }
  if (bulletin.entry.directory) {
    report.Add(Problem::kBulletinIsFolder);
    return;
  }
  // No return here: the backup name and the folder can have problems of their own, and one check
  // should show them together.
  if (bulletin.entry.exists && bulletin.entry.read_only) report.Add(Problem::kBulletinReadOnly);
  // The run refuses a name that cannot have a backup before it changes
  // anything, with or without a previous bulletin.
  BackupNameFault backup = FaultOfBackupName(s.bulletin_path);
  if (backup == BackupNameFault::kIsBulletin) report.Add(Problem::kBackupIsBulletin);
  if (backup == BackupNameFault::kInAnotherFolder) report.Add(Problem::kBackupInAnotherFolder);
  if (!MayCreateFileIn(Directory(bulletin.path))) {
    report.Add(Problem::kBulletinFolderNotWritable);
  }
  // A previous bulletin becomes the backup, in place of an older one; then
  // the new bulletin takes its name.
  if (!bulletin.entry.exists || bulletin.entry.read_only || backup != BackupNameFault::kNone) {
    // Either there is no previous bulletin to move aside, or what prevents moving it has been
    // reported above; an older backup makes no difference then.
    return;
  }
  const HostPath older = ResolveDosName(BackupNameFor(s.bulletin_path).view());
  if (older.entry.directory) {
    report.Add(Problem::kOlderBackupFolder);
  } else if (older.entry.exists && older.entry.read_only) {
    report.Add(Problem::kOlderBackupReadOnly);
  }
  // Both files are displaced in a run, the bulletin by its renaming and the older backup by its
  // replacement, so both need the permission, and both may be reported.
  for (const HostPath* kept : {&bulletin, &older}) {
    if (kept->entry.exists && !MayReplaceFile(kept->path)) {
      report.Add(Problem::kNotReplaceable, {kept->path});
    }
  }
}

// The result of counting, as it stands when the counting ended: after a failed read, `today` and
// `month` cover the records before it.
struct UserFileCount {
  bool opened = false;
  std::int64_t length_bytes = 0;
  bool read_failed = false;
  std::int64_t today = 0;
  std::int64_t month = 0;
};

// Reads every whole record and files it as the scan does, counting the
// names today's and this month's lists get also past the name store's end;
// `lists_whole` says whether they all fit, so that the bulletin's lines can
// be looked at.
UserFileCount CountBirthdays(const ScanInputs& inputs, BirthdayLists& lists, bool& lists_whole) {
  UserFileCount count;
  RecordFile users;
  const std::size_t record_bytes = inputs.edition->layout->record_size_bytes;
  OpenRecordFile(users, UserFilePath(inputs.main_dir), record_bytes);
  // Takes the code of a failed open, so that it does not stay pending. The caller sees `opened`
  // false, no names filed and `lists_whole` as it had set it.
  if (TakeIoResult() != 0) return count;
  count.opened = true;
  lists_whole = true;
  count.length_bytes = RecordFileLength(users);
  // Room for a whole record is required before reading, so a part record at the end is left alone.
  // With records of 100 bytes in a file of 250, positions 0 and 100 are read; at 200 the sum is
  // 300 and the loop ends. The first TakeIoResult covers the length call above, later ones the
  // round before.
  while (TakeIoResult() == 0 &&
         RecordFilePosition(users) + static_cast<std::int64_t>(record_bytes) <=
             count.length_bytes) {
    const unsigned char* record = ReadRecord(users);
    if (record == nullptr) {
      count.read_failed = true;
      break;
    }
    FiledRecord filed = FileRecord(inputs, record, lists);
    // One name that did not fit makes this false for good, but the loop goes on, because the
    // counts must cover the whole file.
    lists_whole = lists_whole && filed.stored;
    // Counted from the match and not from `filed.stored`, so that the report can say by how much
    // the store is exceeded. The two tests are independent: a record matching both adds to both.
    if (filed.match.today) ++count.today;
    if (filed.match.month) ++count.month;
  }
  CloseRecordFile(users);
  // Drops a code left by a failed read or by closing; `read_failed` already carries what the
  // report needs.
  TakeIoResult();
  return count;
}

// Every line the bulletin would have, measured on the caller's screen.
void CheckBulletinWidths(const Settings& s, const BulletinWording& wording, BirthdayLists& lists,
                         Report& report) {
  const BulletinColours colours = ColoursFor(s.colour_flag);
  // The count is raised before a line is measured, so the first line the sink receives is number 2
  // with colour on and number 1 in plain text.
  int line_number = ColourOn(s.colour_flag) ? 1 : 0;
  BulletinSink sink;
  // The sink writes nothing: it numbers and measures. It holds references to this function's
  // locals, so it must not outlive the call.
  sink.line = [&](const Text& line) {
    ++line_number;
    // Measured with the colours in use, because colour codes add to a line's length but take no
    // columns on the screen.
    int columns = VisibleColumns(line, colours);
    if (columns > kScreenColumns) {
      report.Add(Problem::kLineTooWide,
                 {std::to_string(line_number), std::to_string(columns), AsString(line)});
    }
  };
  DrainListsIntoBulletinLines(colours, wording, lists, sink);
}

void CheckUserFile(const Edition& edition, const Settings& s, const TodayDate& today,
                   Report& report) {
  Text name = UserFilePath(s.main_dir);
  // The added "." makes the setting name the directory itself: "C:\BBS\" is looked up as
  // "C:\BBS\.".
  const HostPath main_dir = ResolveDosName((s.main_dir + ".").view());
  const HostPath user_file = ResolveDosName(name.view());
  report.Line("Main directory: " + AsString(s.main_dir) + " -> " + Describe(main_dir));
  report.Line("User file: " + AsString(name) + " -> " + Describe(user_file));
  // Goes on to the user file all the same, so its state is reported as well.
  if (!main_dir.entry.exists || !main_dir.entry.directory) report.Add(Problem::kMainDirMissing);
  if (!user_file.entry.exists) {
    report.Add(Problem::kUserFileMissing);
    return;
  }
  if (user_file.entry.directory) {
    report.Add(Problem::kUserFileFolder);
    return;
  }

  const ScanEdition scan_edition = ScanEditionOf(edition);
  // The plan supplies both the scan's inputs and the bulletin's wording, so counting and measuring
  // rest on the same settings and date.
  const BulletinPlan plan = PlanBulletin(s, today, scan_edition);
  BirthdayLists lists;
  bool lists_whole = false;
  UserFileCount count = CountBirthdays(plan.scan, lists, lists_whole);
  // Nothing has been filed when the open failed, so this return has no lists to free.
  if (!count.opened) {
    report.Add(Problem::kUserFileUnopened);
    return;
  }
  std::int64_t length = count.length_bytes;
  auto record_bytes = static_cast<std::int64_t>(edition.layout.record_size_bytes);
  // Whole records only: 250 bytes in records of 100 give 2, and the remainder of 50 is reported
  // below as a part record.
  std::int64_t records = length / record_bytes;
  report.Line("  " + std::to_string(records) + (records == 1 ? " record of " : " records of ") +
              std::to_string(record_bytes) + " bytes (" + std::to_string(length) + " bytes)");
  if (length % record_bytes != 0) report.Add(Problem::kPartRecord, {std::to_string(record_bytes)});
  // The look tells a likeness, which is reported as a suspicion, from certainty, where the run
  // refuses the file; at most one of the two problems is added.
  EditionLook look = LookAtUserFile(edition.layout, name).look;
  if (look == EditionLook::kLikeOther) {
    report.Add(Problem::kOtherEdition, {OtherEdition(edition.layout).program_name});
  }
  if (look == EditionLook::kOther) {
    report.Add(Problem::kOtherEditionRefused, {OtherEdition(edition.layout).program_name});
  }
  if (count.read_failed) report.Add(Problem::kRecordUnreadable);

  std::int64_t store = NameStoreCapacity();
  report.Line("Birthdays: " + std::to_string(count.today) + " today (" +
              AsString(today.month_text) + "/" + AsString(today.day_text) + "), " +
              std::to_string(count.month) + " this month; the name store holds " +
              std::to_string(store));
  // Today's and this month's names share one store, so their sum is compared; a store filled
  // exactly is still enough.
  if (count.today + count.month > store) {
    report.Add(Problem::kNameStoreFull,
               {std::to_string(count.today + count.month), std::to_string(store)});
  }
  // Lists with names missing would give other lines and line numbers than the full bulletin, so
  // widths are measured only when everything fitted.
  if (lists_whole) CheckBulletinWidths(s, plan.wording, lists, report);
  // Needed whether or not the widths were measured, as the lists hold names in both cases.
  FreeLists(lists);
}

void CheckConfiguration(const Edition& edition, const FoundFile& found, Report& report) {
  if (found.existence != FileExistence::kExists) {
    const HostEntry& config = found.path.entry;
    // The folder test comes first, so a folder that is also read-only is reported as a folder.
    if (config.directory) {
      report.Add(Problem::kConfigFolder);
    } else if (config.exists && config.read_only) {
      report.Add(Problem::kConfigReadOnly);
    } else {
      report.Add(Problem::kConfigMissing);
    }
    return;
  }
  TodayDate today = ReadTodayDate();
  SettingLines read = ReadSettingLinesAt(found.path);
  // Why the lines could not be read, as a run would tell it.
  std::string reason = read.io_result != 0 ? TakeFailureReason() : std::string();
  // Called even when reading failed, because its error is the message the run would stop with,
  // which the next problem quotes beside the reason.
  SettingsCheck check = CheckSettingLines(read.lines, read.io_result);
  if (read.io_result != 0) {
    report.Add(Problem::kConfigUnreadable, {reason, AsString(check.error)});
    return;
  }
  CheckConfigText(read, report);
  // Past an invalid switch the rest is looked at all the same.
  if (!check.error.empty()) report.Add(Problem::kRunStops, {AsString(check.error)});
  ShowSettings(check.settings, read.lines, report);
  CheckBulletinPath(check.settings, report);
  CheckUserFile(edition, check.settings, today, report);
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const std::string_view> CheckProblemForms() { return kProblemForms; }

int CheckBoard(const Edition& edition, const Text& config_path, std::string_view given) {
  Report report;
  // Found once: described, and then read as the run reads it.
  const FoundFile found = FindFile(config_path);
  report.Line("Configuration: " + AsString(config_path) + " -> " + Describe(found.path));
  CheckConfigPath(config_path, given, report);
  CheckConfiguration(edition, found, report);
  // Added through Line and not Add, so the closing line does not raise the count it states.
  report.Line(report.problems == 0 ? "ok"
                                   : std::to_string(report.problems) +
                                         (report.problems == 1 ? " problem" : " problems"));
  WriteAllToHost(StandardOutput(), report.text);
  return report.problems == 0 ? 0 : 1;
}
