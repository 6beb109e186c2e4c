#include "dos/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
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

}  // namespace
