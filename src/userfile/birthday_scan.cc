#include "userfile/birthday_scan.h"

#include <memory>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/process.h"

namespace {

// Column of the progress line where the record counter stands.
constexpr int kCounterColumn = 25;

constexpr char kUserFileName[] = "mwork\\users.dat";

[[noreturn]] void FailOpen(const ScanInputs& inputs) {
  TakeIoResult();
  ConsoleWrite("Error:  " + inputs.main_dir + kUserFileName + " could not be opened.");
  ConsoleWriteLineEnd();
  EndProcess(1);
}

[[noreturn]] void FailRead() {
  TakeIoResult();
  ConsoleMoveToColumn(kCounterColumn);
  ConsoleWrite("Error:  problem reading users.dat");
  ConsoleWriteLineEnd();
  EndProcess(1);
}

}  // namespace

BirthdayMatch MatchBirthday(const DecodedUser& user, const ScanInputs& inputs) {
  BirthdayMatch match;
  Text date = user.birth_date_bytes;
  match.today = CompareText(Slice(date, 1, 5), inputs.month_text + "/" + inputs.day_text) ==
                    Order::kEqual &&
                user.level >= inputs.min_level;
  Text day_digits = Slice(date, 4, 2);
  bool in_month = CompareText(Slice(date, 1, 2), inputs.month_text) == Order::kEqual &&
                  (inputs.whole_month || CompareText(day_digits, inputs.day_text) == Order::kGreater);
  if (in_month) {
    std::int16_t day = ParseInt16(day_digits);
    if (day >= 1 && day <= kDaysInLongestMonth) {
      match.month = true;
      match.month_day = day;
    }
  }
  return match;
}

void ScanUsers(const ScanInputs& inputs, BirthdayLists& lists, BulletinFile& bulletin) {
  const UserRecordLayout& layout = *inputs.layout;
  ConsoleWriteLineEnd();
  ConsoleWrite("Press any key to abort.");
  ConsoleWriteLineEnd();

  RecordFile users;
  OpenRecordFile(users, inputs.main_dir + kUserFileName, layout.record_size_bytes);
  if (IoResultPending()) FailOpen(inputs);
  std::int64_t record_total =
      RecordFileLength(users) / static_cast<std::int64_t>(layout.record_size_bytes);
  if (IoResultPending()) FailOpen(inputs);

  ConsoleWriteLineEnd();
  ConsoleWrite("Processing user record:       of " +
               FormatInt(static_cast<std::int32_t>(record_total)));
  ConsoleFlush();

  lists = BirthdayLists();
  std::int32_t record_counter = 0;
  auto record = std::make_unique<unsigned char[]>(layout.record_size_bytes);
  for (;;) {
    std::int64_t length = RecordFileLength(users);
    if (IoResultPending()) FailRead();
    if (RecordFilePosition(users) >= length) break;
    if (ConsoleKeyPressed()) AbortRun(bulletin);
    if (!ReadRecord(users, record.get())) FailRead();

    DecodedUser user = DecodeUserRecord(layout, record.get(), inputs.use_alias);
    ++record_counter;
    ConsoleMoveToColumn(kCounterColumn);
    ConsoleWrite(FormatInt(record_counter));
    ConsoleFlush();

    BirthdayMatch match = MatchBirthday(user, inputs);
    if (match.today) {
      ++lists.today_count;
      FileName(lists.today, user.listed_name, user.birth_date_text);
    }
    if (match.month) {
      ++lists.month_count;
      FileName(lists.days[match.month_day], user.listed_name, user.birth_date_text);
    }
  }
  CloseRecordFile(users);
  TakeIoResult();
}
