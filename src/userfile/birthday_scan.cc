#include "userfile/birthday_scan.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/console.h"
#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"
#include "dos/record_file.h"
#include "text/text_helpers.h"
#include "userfile/edition_look.h"

namespace {

// Column of the progress line where the record counter stands.
constexpr int kCounterColumn = 25;

Outcome FailOpen(const ScanInputs& inputs) {
  TakeIoResult();
  ConsoleWrite("Error:  " + UserFilePath(inputs.main_dir) + " could not be opened.");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun();
}

Outcome FailRead(RecordFile& users, std::int64_t record_counter) {
  ConsoleSetCounter(record_counter);
  CloseRecordFile(users);
  TakeIoResult();
  ConsoleMoveToColumn(kCounterColumn);
  ConsoleWrite("Error:  problem reading users.dat");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun();
}

// A user file of the other edition's records gives a bulletin of nobody
// without any error. One that looks like it is read all the same, with a
// warning in the log; one that is beyond doubt the other edition's ends the
// run before a record is read, the error line after "Press any key to
// abort." as for a file that cannot be opened.
Outcome MeetOtherEdition(const ScanEdition& edition, RecordFile& users, const Text& name) {
  const UserRecordLayout& layout = *edition.layout;
  const UserRecordLayout& other = OtherLayout(layout);
  const std::string other_records = std::to_string(other.record_size_bytes) + "-byte records";
  EditionVerdict verdict = LookAtOpenUserFile(layout, users);
  if (verdict.look == EditionLook::kLikeOther) {
    ReportProblem(name, std::string("warning: this looks like a ") + edition.other_program_name +
                            " user file (" + other_records + "); " + edition.program_name +
                            " reads " + std::to_string(layout.record_size_bytes) +
                            "-byte records");
  }
  if (verdict.look != EditionLook::kOther) return GoOn();
  CloseRecordFile(users);
  TakeIoResult();
  const std::string error =
      "Error:  users.dat has " + other_records + ": use " + edition.other_program_name + ".";
  ConsoleWrite(Text(std::string_view(error)));
  ConsoleWriteLineEnd();
  ReportProblem(name, std::string("this is a ") + edition.other_program_name + " user file (" +
                          other_records + "): " + std::to_string(verdict.marks.other_born) +
                          " of its " + std::to_string(verdict.marks.other_filled) +
                          " records in use hold a birth date where " +
                          edition.other_program_name + " keeps it, and none holds one where " +
                          edition.program_name + " reads it");
  return EndRun();
}

// The names of the record just counted no longer fit: the run ends with
// the runtime error report after the progress line, which names the record.
Outcome NameStoreFull(RecordFile& users, std::int64_t record_counter) {
  ConsoleSetCounter(record_counter);
  CloseRecordFile(users);
  TakeIoResult();
  return RuntimeError(kHeapOverflowError, kHeapBudgetPlace);
}

// A record number or total in decimal. Counts beyond what FormatInt takes
// (a file of more than 2^31 records) are written whole all the same.
Text FormatCount(std::int64_t count) {
  if (count >= INT32_MIN && count <= INT32_MAX) return FormatInt(static_cast<std::int32_t>(count));
  return Text(std::string_view(std::to_string(count)));
}

// Up to `count` characters from 1-based `start`, as Slice gives them, as a
// view into `text`.
std::string_view SliceView(std::string_view text, std::size_t start, std::size_t count) {
  if (start > text.size()) return {};
  return text.substr(start - 1, count);
}

// True when the stored birth date begins with `month_text`, which both the
// today and the month test require. Every byte is compared: a test that
// stopped at the first byte that differs would branch one way or the other
// as the records' months come, and mispredicted branches cost the scan
// more than the byte.
bool BornThisMonth(const UserRecordLayout& layout, const unsigned char* record,
                   const Text& month_text) {
  const unsigned char* date = record + layout.birth_date.offset;
  if (month_text.size() > layout.birth_date.width) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < month_text.size(); ++i) difference |= date[i] ^ month_text.Byte(i);
  return difference == 0;
}

// Passes over the records ahead in the block that are born in another month
// while no request waits, at most `limit` of them: a record so passed costs
// a look at its month bytes and at the request word, as the scan's loop
// would give it. Returns how many it passed.
std::int64_t PassOtherMonths(RecordFile& users, std::int64_t limit, const UserRecordLayout& layout,
                             const Text& month_text, const std::atomic<int>& request) {
  if (month_text.size() == 2 && layout.birth_date.width >= 2) {
    // This month's two bytes as one 16-bit word, in memory order.
    const unsigned char month_bytes[2] = {month_text.Byte(0), month_text.Byte(1)};
    std::uint16_t month = 0;
    std::memcpy(&month, month_bytes, sizeof month);
    const std::size_t offset = layout.birth_date.offset;
    return PassRecordsInBlock(users, limit, [&](const unsigned char* record) {
      std::uint16_t born = 0;
      std::memcpy(&born, record + offset, sizeof born);
      return born != month && request.load(std::memory_order_acquire) == 0;
    });
  }
  return PassRecordsInBlock(users, limit, [&](const unsigned char* record) {
    return !BornThisMonth(layout, record, month_text) &&
           request.load(std::memory_order_acquire) == 0;
  });
}

// Opens the user file and shows the progress line with the file's total of
// whole records; an open that fails is reported.
Outcome StartScan(const ScanInputs& inputs, RecordFile& users, std::int64_t& record_total) {
  const UserRecordLayout& layout = *inputs.edition->layout;
  ConsoleWriteLineEnd();
  ConsoleWrite("Press any key to abort.");
  ConsoleWriteLineEnd();

  const Text name = UserFilePath(inputs.main_dir);
  OpenRecordFile(users, name, layout.record_size_bytes);
  if (IoResultPending()) return FailOpen(inputs);
  std::int64_t length = RecordFileLength(users);
  record_total = length / static_cast<std::int64_t>(layout.record_size_bytes);
  if (IoResultPending()) {
    CloseRecordFile(users);
    return FailOpen(inputs);
  }
  if (length > 0) {
    Outcome looked = MeetOtherEdition(*inputs.edition, users, name);
    if (!looked.GoesOn()) return looked;
  }

  ConsoleWriteLineEnd();
  ConsoleWrite("Processing user record:       of " + FormatCount(record_total));
  ConsoleFlush();
  return GoOn();
}

// The end test found the end: the scan is done, unless the end came from a
// failure or from a file cut short while it was read, whose lost records
// the total counted: they are missing, not absent.
Outcome EndScan(RecordFile& users, std::int64_t record_counter, std::int64_t record_total) {
  if (IoResultPending()) return FailRead(users, record_counter);
  if (record_counter < record_total) {
    std::int64_t records_now =
        users.length_bytes / static_cast<std::int64_t>(users.record_size_bytes);
    NoteProblem(users.path.path, "the file shrank while it was read, from " +
                                std::to_string(record_total) + " records to " +
                                std::to_string(records_now));
    return FailRead(users, record_counter);
  }
  ConsoleSetCounter(record_counter);
  CloseRecordFile(users);
  TakeIoResult();
  return GoOn();
}

// A key waits: the scan stops with the key left for the abort to take.
Outcome StopForKey(RecordFile& users, std::int64_t record_counter) {
  ConsoleSetCounter(record_counter);
  CloseRecordFile(users);
  TakeIoResult();
  return KeyWaiting();
}

}  // namespace

Text UserFilePath(const Text& main_dir) { return main_dir + kUserFileName; }

namespace {

// Equal bytes, compared one by one: the texts compared here are a few
// bytes long, shorter than a call that compares them.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True when `a` comes after `b` in byte order (unsigned bytes, then the
// longer after its beginning), as string_view compares them.
bool BytesAfter(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
  }
  return a.size() > b.size();
}

BirthdayMatch MatchStoredBirthday(std::string_view date, std::int16_t level,
                                  const ScanInputs& inputs) {
  // Both tests look at the stored bytes, NUL bytes included. Equality and
  // order are byte-wise, unsigned; the views spare the copies on a path that
  // every record born this month takes.
  BirthdayMatch match;
  std::string_view month = inputs.month_text.view();
  std::string_view day = inputs.day_text.view();
  std::string_view today_part = SliceView(date, 1, 5);
  match.today = today_part.size() == month.size() + 1 + day.size() &&
                SameBytes(today_part.substr(0, month.size()), month) &&
                today_part[month.size()] == '/' &&
                SameBytes(today_part.substr(month.size() + 1), day) && level >= inputs.min_level;
  std::string_view day_digits = SliceView(date, 4, 2);
  bool in_month = SameBytes(SliceView(date, 1, 2), month) &&
                  (inputs.whole_month || BytesAfter(day_digits, day));
  if (in_month) {
    // Two digits, as nearly every stored date has them, are their value;
    // anything else is read as ParseInt reads it.
    std::int16_t day_number =
        day_digits.size() == 2 && IsDigit(day_digits[0]) && IsDigit(day_digits[1])
            ? static_cast<std::int16_t>((day_digits[0] - '0') * 10 + (day_digits[1] - '0'))
            : ParseInt16(Text(day_digits));
    if (day_number >= 1 && day_number <= kDaysInLongestMonth) {
      match.month = true;
      match.month_day = day_number;
    }
  }
  return match;
}

}  // namespace

BirthdayMatch MatchBirthday(const DecodedUser& user, const ScanInputs& inputs) {
  return MatchStoredBirthday(user.birth_date_bytes.view(), user.level, inputs);
}

// FileRecord for a record born this month. The name and the date go from
// the record's bytes into the list's node.
FiledRecord FileBornThisMonth(const ScanInputs& inputs, const unsigned char* record,
                              BirthdayLists& lists) {
  FiledRecord filed;
  const UserRecordView user = ViewUserRecord(*inputs.edition->layout, record, inputs.use_alias);
  filed.match = MatchStoredBirthday(user.birth_date_bytes, user.level, inputs);
  if (filed.match.today) {
    ++lists.today_count;
    filed.stored = InsertNameInOrder(lists.today, user.listed_name, user.birth_date_text);
    if (!filed.stored) return filed;
  }
  if (filed.match.month) {
    ++lists.month_count;
    filed.stored = InsertNameInOrder(lists.days[filed.match.month_day], user.listed_name,
                                     user.birth_date_text);
  }
  return filed;
}

FiledRecord FileRecord(const ScanInputs& inputs, const unsigned char* record,
                       BirthdayLists& lists) {
  // Both tests want this month in the first two date bytes; most records
  // fail that, and decoding them would change nothing. The test is kept
  // small so that the scan's loop makes it in place.
  if (!BornThisMonth(*inputs.edition->layout, record, inputs.month_text)) return FiledRecord();
  return FileBornThisMonth(inputs, record, lists);
}

Outcome ScanUsers(const ScanInputs& inputs, BirthdayLists& lists) {
  RecordFile users;
  std::int64_t record_total = 0;
  Outcome started = StartScan(inputs, users, record_total);
  if (!started.GoesOn()) return started;

  lists = BirthdayLists();
  // The counter goes to the console only when it looks (about once a
  // millisecond, and when a request waits): a record costs the console
  // nothing else, off a terminal and on it.
  CounterPace pace = ConsoleStartCounter(kCounterColumn);
  const UserRecordLayout& layout = *inputs.edition->layout;
  std::int64_t record_counter = 0;
  for (;;) {
    if (RecordFileAtEnd(users)) return EndScan(users, record_counter, record_total);
    if (pace.LookDue(record_counter)) {
      CounterLook look = ConsoleLookAtCounter(pace, record_counter);
      if (look == CounterLook::kFailed) return FailRead(users, record_counter);
      if (look == CounterLook::kKeyWaiting) return StopForKey(users, record_counter);
    }
    // Up to the next look, the records of other months are passed over in
    // the block; the loop then starts again with its end test, as it does
    // after every record. Nothing is pending here: the end test and the
    // look said so.
    std::int64_t passed = PassOtherMonths(users, pace.next_look - record_counter, layout,
                                          inputs.month_text, *pace.stop_request);
    if (passed > 0) {
      record_counter += passed;
      continue;
    }
    const unsigned char* record = ReadNextRecord(users);
    if (record == nullptr) return FailRead(users, record_counter);
    ++record_counter;
    if (!FileRecord(inputs, record, lists).stored) return NameStoreFull(users, record_counter);
  }
}
