#include "userfile/edition_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/io_result.h"
#include "dos/record_file.h"
#include "host/dos_error_code.h"
#include "mkusers/user_record_writer.h"
#include "unit/unit_support.h"

namespace {

const UserFields kMayBird{"MAY BIRD", "Birdie", "05/09/70", 10};
const UserFields kNoDate{"NED NODATE", "Ned", "", 10};

// `count` copies of `user` as records of `layout`.
std::string Users(const UserRecordLayout& layout, int count, const UserFields& user = kMayBird) {
  return UserFileBytes(layout, std::vector<UserFields>(static_cast<std::size_t>(count), user));
}

// `bytes` with `text` written over them from `at`.
std::string Put(std::string bytes, std::size_t at, const std::string& text) {
  return bytes.replace(at, text.size(), text);
}

// Where a 10.0 file holds the date place of the 256-byte record that its
// record `n`, read in the 5.xx layout, begins with: inside the alias field.
std::size_t Place5xxIn10(int n) { return 1024 * static_cast<std::size_t>(n) + 91; }

// Where a 5.xx file holds the 10.0 date place of 1024-byte record `n`: just
// after the date of its second 256-byte record.
std::size_t Place10In5xx(int n) { return 1024 * static_cast<std::size_t>(n) + 256 + 99; }

struct LookCase {
  const char* what;
  const UserRecordLayout* ours;  // the layout of the program that reads the file
  std::string bytes;
  EditionLook look;
};

std::vector<LookCase> LookCases() {
  const UserRecordLayout* five = &kLayout5xx;
  const UserRecordLayout* ten = &kLayout10;
  const std::string two10 = Users(kLayout10, 2);
  std::string empty_slots = Users(kLayout10, 4);
  for (int n : {0, 1, 3}) empty_slots.replace(1024 * n, 1024, 1024, '\0');
  std::string mostly_undated = Users(kLayout10, 1) + Users(kLayout10, 3, kNoDate);
  std::string half_dated = Users(kLayout10, 2) + Users(kLayout10, 2, kNoDate);
  // The first look's bytes: 64 KiB.
  const std::string window = std::string(64 * 1024, '\0');
  return {
      // A file of the own edition: never the other's.
      {"candles5 on 5.xx records", five, Users(kLayout5xx, 8), EditionLook::kOwn},
      {"candles10 on 10.0 records", ten, two10, EditionLook::kOwn},
      {"candles5 on 5.xx records without dates", five, Users(kLayout5xx, 8, kNoDate),
       EditionLook::kOwn},
      {"candles10 on 10.0 records without dates", ten, Users(kLayout10, 2, kNoDate),
       EditionLook::kOwn},
      {"candles10 on one 10.0 record cut short", ten, two10.substr(0, 1024 + 300),
       EditionLook::kOwn},
      {"an empty file", five, "", EditionLook::kOwn},
      {"bytes of no date at all", ten, std::string(4096, 'x'), EditionLook::kOwn},
      // Beyond doubt the other edition's.
      {"candles5 on 10.0 records", five, two10, EditionLook::kOther},
      {"candles10 on 5.xx records", ten, Users(kLayout5xx, 8), EditionLook::kOther},
      {"candles5 on one 10.0 record", five, Users(kLayout10, 1), EditionLook::kOther},
      {"candles10 on one 5.xx record", ten, Users(kLayout5xx, 1), EditionLook::kOther},
      {"candles10 on 5.xx records and a part", ten, Users(kLayout5xx, 5) + "tail",
       EditionLook::kOther},
      {"empty slots do not count", five, empty_slots, EditionLook::kOther},
      // More dates at the other edition's places, but room for doubt: warned.
      {"a date where candles5 reads one", five, Put(two10, Place5xxIn10(1), "12/25/70"),
       EditionLook::kLikeOther},
      {"a one-digit date where candles5 reads one", five, Put(two10, Place5xxIn10(0), "5/3/60"),
       EditionLook::kLikeOther},
      {"a date where candles10 reads one", ten,
       Put(Users(kLayout5xx, 8), Place10In5xx(1), "01/02/03"), EditionLook::kLikeOther},
      {"one record in four with a date", five, mostly_undated, EditionLook::kLikeOther},
      {"half of the records with a date", five, half_dated, EditionLook::kLikeOther},
      {"dates of no month and day", five, Users(kLayout10, 2, {"X", "", "13/45/70", 10}),
       EditionLook::kLikeOther},
      // Each bound of the month and the day on its own.
      {"dates of month 13", five, Users(kLayout10, 2, {"X", "", "13/05/70", 10}),
       EditionLook::kLikeOther},
      {"dates of month 0", five, Users(kLayout10, 2, {"X", "", "00/05/70", 10}),
       EditionLook::kLikeOther},
      {"dates of day 32", five, Users(kLayout10, 2, {"X", "", "12/32/70", 10}),
       EditionLook::kLikeOther},
      {"dates of day 0", five, Users(kLayout10, 2, {"X", "", "01/00/70", 10}),
       EditionLook::kLikeOther},
      {"dates of December 31", five, Users(kLayout10, 2, {"X", "", "12/31/70", 10}),
       EditionLook::kOther},
      // The whole file counts for the refusal: past the first 64 KiB too.
      {"100 10.0 records", five, Users(kLayout10, 100), EditionLook::kOther},
      {"a date where candles5 reads one, past 64 KiB", five,
       Put(Users(kLayout10, 100), Place5xxIn10(90), "05/09/70"), EditionLook::kLikeOther},
      {"undated records past 64 KiB", five, Users(kLayout10, 64) + Users(kLayout10, 100, kNoDate),
       EditionLook::kLikeOther},
      // The first look is the first 64 KiB's: a later start says nothing.
      {"10.0 records after 64 KiB of empty slots", five, window + two10, EditionLook::kOwn},
      {"a 10.0 record that ends the first 64 KiB", five,
       window.substr(1024) + Users(kLayout10, 1), EditionLook::kOther},
      {"a 5.xx record that ends the first 64 KiB", ten,
       window.substr(256) + Users(kLayout5xx, 1), EditionLook::kOther},
      // A date is digits and slashes: letters between the slashes are none.
      {"dates of letters", five, Users(kLayout10, 2, {"X", "", "ab/cd/ef", 10}), EditionLook::kOwn},
      {"dates of letters where candles10 reads one", ten,
       Put(Users(kLayout5xx, 8), Place10In5xx(1), "ab/cd/ef"), EditionLook::kOther},
  };
}

TEST(EditionLookTest, Table) {
  for (const LookCase& c : LookCases()) {
    EXPECT_EQ(LookAtEdition(*c.ours, c.bytes), c.look) << c.what;
  }
}

TEST(EditionLookTest, AUserFileOnTheHostIsJudgedAsItsBytes) {
  for (const LookCase& c : LookCases()) {
    unit::MemoryDir dir;
    dir.Write("users.dat", c.bytes);
    EditionVerdict verdict = LookAtUserFile(*c.ours, dir.Name("users.dat"));
    EXPECT_EQ(verdict.look, c.look) << c.what;
    EXPECT_FALSE(IoResultPending()) << c.what;
  }
}

TEST(EditionLookTest, TheVerdictOfARefusalCountsTheWholeFile) {
  unit::MemoryDir dir;
  std::string bytes = Users(kLayout10, 70) + Users(kLayout10, 30, kNoDate);
  bytes.replace(1024 * 5, 1024, 1024, '\0');
  dir.Write("users.dat", bytes);
  EditionVerdict verdict = LookAtUserFile(kLayout5xx, dir.Name("users.dat"));
  EXPECT_EQ(verdict.look, EditionLook::kOther);
  EXPECT_EQ(verdict.marks.other_filled, 99);
  EXPECT_EQ(verdict.marks.other_born, 69);
  EXPECT_EQ(verdict.marks.own_dated, 0);
}

TEST(EditionLookTest, AFileThatCannotBeReadWholeIsNotRefused) {
  unit::MemoryDir dir;
  dir.Write("users.dat", Users(kLayout10, 100));
  {
    unit::FaultSession faults;
    faults.host.FailCall(HostCall::kRead, 2, io_code::kDiskReadError, dir.Path("users.dat"));
    EXPECT_EQ(LookAtUserFile(kLayout5xx, dir.Name("users.dat")).look, EditionLook::kLikeOther);
    EXPECT_FALSE(IoResultPending());
  }
  EXPECT_EQ(LookAtUserFile(kLayout5xx, dir.Name("missing.dat")).look, EditionLook::kOwn);
  EXPECT_FALSE(IoResultPending());
}

// The scan's user file, opened and its length asked as the scan does: the
// look takes its verdict from the scan's first block, the file opened once,
// and the scan then reads every record as it would without the look. Only
// a look that wants more than that block holds (a host that gives fewer
// bytes a read, a refusal that reads on past the block) reads the file
// again through a handle of its own.
TEST(EditionLookTest, AnOpenUserFileIsJudgedFromTheScansFirstBlock) {
  std::vector<LookCase> cases = LookCases();
  const int past_the_block = static_cast<int>(kRecordBlockBytes / 1024) + 44;
  cases.push_back({"10.0 records past the first block", &kLayout5xx,
                   Users(kLayout10, past_the_block), EditionLook::kOther});
  cases.push_back({"a date where candles5 reads one, past the first block", &kLayout5xx,
                   Put(Users(kLayout10, past_the_block), Place5xxIn10(past_the_block - 1),
                       "05/09/70"),
                   EditionLook::kLikeOther});
  cases.push_back({"5.xx records past the first block", &kLayout5xx,
                   Users(kLayout5xx, 4 * past_the_block), EditionLook::kOwn});
  for (std::size_t max_read : {std::size_t{0}, std::size_t{1000}}) {
    for (const LookCase& c : cases) {
      if (c.bytes.empty()) continue;  // the scan looks at no empty file
      const std::string what = std::string(c.what) + (max_read > 0 ? ", short reads" : "");
      unit::MemoryDir dir;
      dir.Write("users.dat", c.bytes);
      unit::FaultSession faults;
      if (max_read > 0) faults.host.SetMaxReadBytes(max_read);
      RecordFile users;
      OpenRecordFile(users, dir.Name("users.dat"), c.ours->record_size_bytes);
      ASSERT_EQ(RecordFileLength(users), static_cast<std::int64_t>(c.bytes.size())) << what;
      EditionVerdict verdict = LookAtOpenUserFile(*c.ours, users);
      EXPECT_EQ(verdict.look, c.look) << what;
      EXPECT_EQ(verdict.look, LookAtUserFile(*c.ours, dir.Name("users.dat")).look) << what;
      EXPECT_FALSE(IoResultPending()) << what;
      // Opened once (and once more by LookAtUserFile above) unless the look
      // wanted more than the first block held: more of the first 64 KiB
      // than one read gives, or the bytes past the block of a file whose
      // first 64 KiB point to a refusal.
      const std::size_t first = std::min(c.bytes.size(), kEditionLookBytes);
      const bool points_to_refusal =
          LookAtEdition(*c.ours, c.bytes.substr(0, first)) == EditionLook::kOther;
      const bool within_the_block = (max_read == 0 || first <= max_read) &&
                                    !(points_to_refusal && c.bytes.size() > kRecordBlockBytes);
      EXPECT_EQ(faults.host.CallCount(HostCall::kOpen), within_the_block ? 2 : 3) << what;
      std::string read;
      while (!RecordFileAtEnd(users)) {
        const unsigned char* record = ReadRecord(users);
        if (record == nullptr) break;
        read.append(reinterpret_cast<const char*>(record), c.ours->record_size_bytes);
      }
      TakeIoResult();
      const std::size_t whole = c.bytes.size() / c.ours->record_size_bytes * c.ours->record_size_bytes;
      EXPECT_TRUE(read == c.bytes.substr(0, whole)) << what;
      CloseRecordFile(users);
    }
  }
}

// A first block that cannot be read gives the look nothing to go on, and
// nothing pending: the scan's first record meets the failure, as if it had
// made the read itself, and the file is not read a second time.
TEST(EditionLookTest, AFirstBlockThatCannotBeReadFailsTheScansFirstRecord) {
  unit::MemoryDir dir;
  const std::string bytes = Users(kLayout10, 3);
  dir.Write("users.dat", bytes);
  unit::FaultSession faults;
  faults.host.FailCall(HostCall::kRead, 1, io_code::kDiskReadError, dir.Path("users.dat"));
  RecordFile users;
  OpenRecordFile(users, dir.Name("users.dat"), 256);
  ASSERT_EQ(RecordFileLength(users), 3 * 1024);
  EXPECT_EQ(LookAtOpenUserFile(kLayout5xx, users).look, EditionLook::kOwn);
  EXPECT_FALSE(IoResultPending());
  EXPECT_TRUE(RecordFileAtEnd(users));
  EXPECT_EQ(TakeIoResult(), io_code::kDiskReadError);
  EXPECT_EQ(faults.host.CallCount(HostCall::kRead), 1);
  CloseRecordFile(users);
  TakeIoResult();
}

}  // namespace
