#include "dos/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "dos/failure_reason.h"
#include "dos/io_result.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "dos/session.h"

namespace {

// `count` records of `size` bytes, record r filled with the byte 'a' + r.
std::string Records(int count, std::size_t size) {
  std::string bytes;
  for (int r = 0; r < count; ++r) bytes += std::string(size, static_cast<char>('a' + r));
  return bytes;
}

class RecordFileTest : public ::testing::Test {
 protected:
  MemoryHost host_;
  FaultInjectingHost faults_{host_};
  DosSession session_{faults_};
};

TEST_F(RecordFileTest, AFileSmallerThanABlockTakesOneHostReadAndOneAtItsEnd) {
  const struct {
    int records;
    std::size_t size;
    std::size_t cut_short;  // bytes of a last record cut short
  } cases[] = {{0, 256, 0}, {1, 256, 0}, {3, 256, 0}, {3, 1024, 0}, {2, 256, 100}, {0, 1024, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " x " << c.size << " + " << c.cut_short);
    host_.WriteFile("USERS.DAT", Records(c.records, c.size) + std::string(c.cut_short, 'z'));
    const int reads_before = faults_.CallCount(HostCall::kRead);
    RecordFile file;
    OpenRecordFile(file, Text("USERS.DAT"), c.size);
    ASSERT_EQ(RecordFileLength(file), static_cast<std::int64_t>(c.records * c.size + c.cut_short));
    for (int r = 0; r < c.records; ++r) {
      const unsigned char* record = ReadRecord(file);
      ASSERT_NE(record, nullptr) << "record " << r + 1;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), c.size),
                std::string(c.size, static_cast<char>('a' + r)));
    }
    EXPECT_EQ(ReadRecord(file), nullptr);
    EXPECT_EQ(TakeIoResult(), io_code::kDiskReadError);
    // The block holds the whole file: one read for its bytes and one that
    // finds no more; an empty file needs only the second.
    EXPECT_EQ(faults_.CallCount(HostCall::kRead) - reads_before,
              c.records * c.size + c.cut_short == 0 ? 1 : 2);
    CloseRecordFile(file);
    EXPECT_EQ(TakeIoResult(), 0);
  }
}

// A record file opened again lets go of the file it had open and reads the
// new one from its first record.
TEST_F(RecordFileTest, OpeningAgainLetsGoOfTheFileItHadOpen) {
  host_.WriteFile("USERS.DAT", Records(3, 256));
  host_.WriteFile("OTHER.DAT", std::string(256, 'z') + std::string(256, 'y'));
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  ASSERT_EQ(RecordFileLength(file), 3 * 256);
  ASSERT_NE(ReadRecord(file), nullptr);
  ASSERT_EQ(host_.OpenHandles(), 1);
  OpenRecordFile(file, Text("OTHER.DAT"), 256);
  EXPECT_EQ(host_.OpenHandles(), 1);
  EXPECT_EQ(RecordFilePosition(file), 0);
  ASSERT_EQ(RecordFileLength(file), 2 * 256);
  const unsigned char* record = ReadRecord(file);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 256), std::string(256, 'z'));
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(host_.OpenHandles(), 0);
}

TEST_F(RecordFileTest, AFileThatGrowsAfterItsLengthWasTakenIsReadWhole) {
  // Given a user file of two records whose length the program has taken
  host_.WriteFile("USERS.DAT", Records(2, 256));
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  ASSERT_EQ(RecordFileLength(file), 512);

  // When the board adds three records before the first read
  host_.WriteFile("USERS.DAT", Records(5, 256));

  // Then all five are read, in order, whatever block the first length chose
  for (int r = 0; r < 5; ++r) {
    const unsigned char* record = ReadRecord(file);
    ASSERT_NE(record, nullptr) << "record " << r + 1;
    EXPECT_EQ(record[0], 'a' + r);
    EXPECT_EQ(record[255], 'a' + r);
  }
  EXPECT_EQ(RecordFileLength(file), 5 * 256);
  EXPECT_EQ(ReadRecord(file), nullptr);
  EXPECT_EQ(TakeIoResult(), io_code::kDiskReadError);
  CloseRecordFile(file);
}

TEST_F(RecordFileTest, ShortHostReadsOfASmallFileAreGatheredIntoWholeRecords) {
  host_.WriteFile("USERS.DAT", Records(3, 256));
  faults_.SetMaxReadBytes(100);
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  ASSERT_EQ(RecordFileLength(file), 768);
  for (int r = 0; r < 3; ++r) {
    const unsigned char* record = ReadRecord(file);
    ASSERT_NE(record, nullptr) << "record " << r + 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 256),
              std::string(256, static_cast<char>('a' + r)));
  }
  EXPECT_EQ(ReadRecord(file), nullptr);
  CloseRecordFile(file);
}

TEST_F(RecordFileTest, PassingOverRecordsStopsAtTheFirstKeptLimitBlockOrLength) {
  // Records 'a', 'b', ...; `pass` passes every record before `kept_letter`.
  const struct {
    const char* name;
    int records;
    std::size_t max_read;  // bytes a host read gives at most (0: all asked)
    std::int64_t limit;
    char kept_letter;
    std::int64_t passed;
  } cases[] = {
      {"up to the first kept record", 6, 0, 100, 'd', 3},
      {"the first record kept", 6, 0, 100, 'a', 0},
      {"up to the limit", 6, 0, 2, 'z', 2},
      {"no limit left", 6, 0, 0, 'z', 0},
      {"up to the end of the file", 6, 0, 100, 'z', 6},
      {"up to the end of a short block", 6, 600, 100, 'z', 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.WriteFile("USERS.DAT", Records(c.records, 256));
    faults_.SetMaxReadBytes(c.max_read);
    RecordFile file;
    OpenRecordFile(file, Text("USERS.DAT"), 256);
    ASSERT_EQ(RecordFileLength(file), c.records * 256);
    // The end test reads the first block.
    ASSERT_FALSE(RecordFileAtEnd(file));
    const int reads_before = faults_.CallCount(HostCall::kRead);
    const int lengths_before = faults_.CallCount(HostCall::kLength);
    int looked_at = 0;
    std::int64_t passed = PassRecordsInBlock(file, c.limit, [&](const unsigned char* record) {
      EXPECT_EQ(record[0], 'a' + looked_at) << "records are looked at in order";
      ++looked_at;
      return record[0] < c.kept_letter;
    });
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(RecordFilePosition(file), c.passed * 256);
    // The host is not asked; the records passed are gone from the block.
    EXPECT_EQ(faults_.CallCount(HostCall::kRead), reads_before);
    EXPECT_EQ(faults_.CallCount(HostCall::kLength), lengths_before);
    if (passed < c.records) {
      ASSERT_FALSE(RecordFileAtEnd(file));
      const unsigned char* next = ReadNextRecord(file);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next[0], 'a' + passed);
    } else {
      EXPECT_TRUE(RecordFileAtEnd(file));
    }
    EXPECT_EQ(TakeIoResult(), 0);
    CloseRecordFile(file);
    faults_.SetMaxReadBytes(0);
  }
}

TEST_F(RecordFileTest, PassingOverRecordsStopsAtTheLengthLastTakenWhenTheBlockHoldsMore) {
  // Given a file of a block and 6 records whose length was taken, and whose
  // first block was passed over
  const int block_records = static_cast<int>(kRecordBlockBytes / 256);
  auto all_pass = [](const unsigned char*) { return true; };
  host_.WriteFile("USERS.DAT", std::string((block_records + 6) * 256, 'x'));
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  ASSERT_EQ(RecordFileLength(file), (block_records + 6) * 256);
  ASSERT_FALSE(RecordFileAtEnd(file));
  ASSERT_EQ(PassRecordsInBlock(file, block_records + 100, all_pass), block_records);

  // When the file grows before the next block is read
  host_.WriteFile("USERS.DAT", std::string(2 * block_records * 256, 'x'));
  ASSERT_FALSE(RecordFileAtEnd(file));

  // Then only the records below the length taken are passed, and the end
  // test asks the host for the length before the next one
  EXPECT_EQ(PassRecordsInBlock(file, block_records + 100, all_pass), 6);
  const int lengths_before = faults_.CallCount(HostCall::kLength);
  EXPECT_FALSE(RecordFileAtEnd(file));
  EXPECT_EQ(faults_.CallCount(HostCall::kLength), lengths_before + 1);
  EXPECT_EQ(PassRecordsInBlock(file, 2 * block_records, all_pass), block_records - 6);
  EXPECT_EQ(TakeIoResult(), 0);
  CloseRecordFile(file);
}

TEST_F(RecordFileTest, NothingIsPassedBeforeTheLengthIsKnown) {
  host_.WriteFile("USERS.DAT", Records(2, 256));
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  EXPECT_EQ(PassRecordsInBlock(file, 10, [](const unsigned char*) { return true; }), 0);
  EXPECT_EQ(RecordFilePosition(file), 0);
  CloseRecordFile(file);
}

TEST_F(RecordFileTest, ALengthTheHostCannotGiveIsZeroWithItsCodePending) {
  const int codes[] = {io_code::kDiskReadError, io_code::kAccessDenied};
  for (int code : codes) {
    SCOPED_TRACE(code);
    host_.WriteFile("USERS.DAT", Records(3, 256));
    RecordFile file;
    OpenRecordFile(file, Text("USERS.DAT"), 256);
    ASSERT_EQ(TakeIoResult(), 0);
    faults_.FailCall(HostCall::kLength, 1, code);  // the next length asked
    EXPECT_EQ(RecordFileLength(file), 0);
    EXPECT_EQ(TakeIoResult(), code);
    // The fault was one call's: the next gets the length.
    EXPECT_EQ(RecordFileLength(file), 3 * 256);
    EXPECT_EQ(TakeIoResult(), 0);
    CloseRecordFile(file);
  }
}

TEST_F(RecordFileTest, APartRecordInTheBlockAsksTheLengthOfAFileCutMeanwhile) {
  // Given a file of four records read 300 bytes at a time: the first block
  // holds a record and 44 bytes of the next
  host_.WriteFile("USERS.DAT", Records(4, 256));
  faults_.SetMaxReadBytes(300);
  RecordFile file;
  OpenRecordFile(file, Text("USERS.DAT"), 256);
  ASSERT_EQ(RecordFileLength(file), 4 * 256);
  ASSERT_FALSE(RecordFileAtEnd(file));
  const unsigned char* first = ReadNextRecord(file);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 'a');

  // When the file is cut to the record already read
  host_.WriteFile("USERS.DAT", Records(1, 256));

  // Then the end test asks the host, which says the file ends there: the
  // bytes in the block do not make a record
  const int lengths_before = faults_.CallCount(HostCall::kLength);
  EXPECT_TRUE(RecordFileAtEnd(file));
  EXPECT_EQ(faults_.CallCount(HostCall::kLength), lengths_before + 1);
  EXPECT_EQ(TakeIoResult(), 0);
  CloseRecordFile(file);
}

// A file of whole records cut while a part of its next record stands in the
// block: the read that finds nothing more says the file shrank, as it does
// when the cut falls between records; a part record is the file's own only
// where the file is still as long as it was said to be.
TEST_F(RecordFileTest, AFileCutWhileAPartRecordIsInTheBlockShrank) {
  const struct {
    const char* what;
    std::string now;  // the file's bytes once the first record was read
    std::string reason;
  } cases[] = {
      {"cut to the record already read", Records(1, 256),
       "the file shrank while it was read, from 4 records to 1"},
      {"its last record cut short from the start", Records(4, 256).substr(0, 3 * 256 + 100),
       "the file ends inside a record of 256 bytes"},
  };
  for (const auto& c : cases) {
    // Given a file read 300 bytes at a time: the first block holds a record
    // and 44 bytes of the next
    const bool cut_short_from_the_start = c.now.size() % 256 != 0;
    host_.WriteFile("USERS.DAT", cut_short_from_the_start ? c.now : Records(4, 256));
    faults_.SetMaxReadBytes(300);
    RecordFile file;
    OpenRecordFile(file, Text("USERS.DAT"), 256);
    ASSERT_GT(RecordFileLength(file), 3 * 256) << c.what;
    ASSERT_NE(ReadNextRecord(file), nullptr) << c.what;
    // When the file is cut now (or was cut short all along), and the reads
    // go on to its end
    if (!cut_short_from_the_start) host_.WriteFile("USERS.DAT", c.now);
    while (ReadRecord(file) != nullptr) {
    }
    // Then the read that finds no more tells why
    EXPECT_EQ(TakeIoResult(), 100) << c.what;
    EXPECT_EQ(TakeFailureReason(), c.reason) << c.what;
    CloseRecordFile(file);
    TakeIoResult();
  }
}

}  // namespace
