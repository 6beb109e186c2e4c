#include "dos/io_result.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"
#include "unit/unit_support.h"

namespace {

class IoResultTest : public ::testing::Test {
 protected:
  unit::MemoryDir dir_;
};

TEST_F(IoResultTest, TakingReturnsTheCodeOnceAndClearsIt) {
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_FALSE(IoResultPending());
  SetIoResult(io_code::kAccessDenied);
  EXPECT_TRUE(IoResultPending());
  EXPECT_EQ(TakeIoResult(), 5);
  EXPECT_FALSE(IoResultPending());
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(IoResultTest, ALaterFailureReplacesThePendingCode) {
  SetIoResult(io_code::kFileNotFound);
  SetIoResult(io_code::kDiskWriteError);
  // There is one slot, not a queue: the first code is lost.
  EXPECT_EQ(TakeIoResult(), 101);
}

TEST_F(IoResultTest, WritesDoNothingWhileACodeIsPending) {
  TextFile file;
  dir_.OpenForWriting(file, "out.txt");
  ASSERT_EQ(TakeIoResult(), 0);
  SetIoResult(io_code::kDiskWriteError);
  WriteTextLine(file, Text("lost"));
  EXPECT_EQ(TakeIoResult(), 101);  // still the same code, nothing added
  WriteTextLine(file, Text("kept"));
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("out.txt"), "kept\r\n");
}

TEST_F(IoResultTest, ReadsYieldEmptyTextAndConsumeNothingWhileACodeIsPending) {
  dir_.Write("in.txt", "first\r\nsecond\r\n");
  TextFile file;
  OpenTextForReading(file, dir_.Name("in.txt"));
  ASSERT_EQ(TakeIoResult(), 0);
  SetIoResult(io_code::kDiskReadError);
  // Empty text is also what a blank line would give, so a caller can tell the two apart only by
  // the pending code.
  EXPECT_EQ(ReadTextLine(file).view(), "");
  EXPECT_EQ(ReadTextLine(file).view(), "");
  EXPECT_EQ(TakeIoResult(), 100);
  EXPECT_EQ(ReadTextLine(file).view(), "first");
  EXPECT_EQ(ReadTextLine(file).view(), "second");
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(IoResultTest, OpenAndCloseStillRunWhileACodeIsPendingAndKeepIt) {
  dir_.Write("there.txt", "T");
  SetIoResult(io_code::kAccessDenied);
  TextFile file;
  OpenTextForReading(file, dir_.Name("there.txt"));
  EXPECT_EQ(file.mode, TextFileMode::kInput);  // the open ran
  CloseTextFile(file);
  EXPECT_EQ(file.mode, TextFileMode::kClosed);  // and so did the close
  EXPECT_EQ(TakeIoResult(), 5);  // successes do not clear the earlier code
}

TEST_F(IoResultTest, AFailingOpenReplacesThePendingCode) {
  SetIoResult(io_code::kAccessDenied);
  TextFile file;
  OpenTextForReading(file, dir_.Name("missing.txt"));
  // The missing file's 2 has taken the place of the 5 set above.
  EXPECT_EQ(TakeIoResult(), 2);
}

}  // namespace
