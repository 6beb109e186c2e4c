#include "dos/dos_files.h"

#include <gtest/gtest.h>

#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

// --- FileExists ------------------------------------------------------------

class FileExistsTest : public ::testing::Test {
 protected:
  unit::MemoryDir dir_;
};

TEST_F(FileExistsTest, WritableFileExists) {
  dir_.Write("bday.txt", "old bulletin");
  EXPECT_TRUE(FileExists(dir_.Name("bday.txt")));
  EXPECT_FALSE(IoResultPending());
  EXPECT_EQ(dir_.Read("bday.txt"), "old bulletin");  // neither created nor emptied
}

TEST_F(FileExistsTest, EmptyFileExists) {
  dir_.Write("empty.txt", "");
  EXPECT_TRUE(FileExists(dir_.Name("empty.txt")));
  EXPECT_FALSE(IoResultPending());
}

TEST_F(FileExistsTest, FoundInAnyLetterCase) {
  dir_.Write("BDAY.TXT", "x");
  EXPECT_TRUE(FileExists(dir_.Name("bday.txt")));
  EXPECT_FALSE(IoResultPending());
}

TEST_F(FileExistsTest, UnusableOrMissingNamesCountAsAbsent) {
  dir_.Write("readonly.txt", "kept");
  dir_.MakeReadOnly("readonly.txt");
  dir_.MakeDir("subdir");
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"read-only file", dir_.Name("readonly.txt")},
      {"directory", dir_.Name("subdir")},
      {"missing file", dir_.Name("missing.txt")},
      {"path through a missing directory", dir_.Name("nodir/file.txt")},
      {"empty path", Text()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(FileExists(c.path)) << c.what;
    EXPECT_FALSE(IoResultPending()) << c.what << ": an I/O result was left pending";
  }
  // The test did not create anything or empty the read-only file.
  EXPECT_FALSE(dir_.Exists("missing.txt"));
  EXPECT_EQ(dir_.Read("readonly.txt"), "kept");
}

TEST_F(FileExistsTest, EmptyPathIsFalseEvenAfterAnEarlierFailure) {
  SetIoResult(io_code::kFileNotFound);
  EXPECT_FALSE(FileExists(Text()));
  EXPECT_FALSE(IoResultPending());
}

TEST_F(FileExistsTest, AnEarlierFailureIsTakenAndDoesNotHideTheFile) {
  dir_.Write("bday.txt", "old bulletin");
  SetIoResult(io_code::kDiskWriteError);
  EXPECT_TRUE(FileExists(dir_.Name("bday.txt")));
  EXPECT_FALSE(IoResultPending());
}

}  // namespace
