#include "bulletin/bulletin_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/io_result.h"
#include "unit/unit_support.h"

namespace {

TEST(BackupNameForTest, LastThreeCharactersBecomeBak) {
  const struct {
    const char* path;
    const char* backup;
  } cases[] = {
      {"BDAY.TXT", "BDAY.BAK"},
      {"C:\\BBS\\TXT\\BDAY.ANS", "C:\\BBS\\TXT\\BDAY.BAK"},
      {"bday.ans", "bday.BAK"},
      {"BDAY.AN", "BDAYBAK"},
      {"BDAY", "BBAK"},
      {"C:\\BBS\\BDAY", "C:\\BBS\\BBAK"},
      {"ABC", "BAK"},
      {"AB", "BAK"},
      {"A", "BAK"},
      {"old.bak", "old.BAK"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupNameFor(Text(c.path)).view(), c.backup) << c.path;
}

class PrepareBulletinTest : public unit::IoResultGuard {
 protected:
  // Runs PrepareBulletin on `name` in the directory; returns its exit code
  // (-1 when the run goes on) and keeps the console output.
  int Prepare(const std::string& name) {
    unit::StdoutCapture capture;
    int code = unit::ExitCodeOf(PrepareBulletin(bulletin_, dir_.Name(name)));
    console_ = capture.Finish();
    return code;
  }

  void TearDown() override {
    if (bulletin_.file.mode != TextFileMode::kClosed) CloseTextFile(bulletin_.file);
    unit::IoResultGuard::TearDown();
  }

  unit::TempDir dir_;
  BulletinFile bulletin_;
  std::string console_;
};

TEST_F(PrepareBulletinTest, WithoutABulletinNoBackupIsMade) {
  EXPECT_EQ(Prepare("bday.txt"), -1);
  EXPECT_EQ(console_, "");
  EXPECT_TRUE(bulletin_.backup_name.empty());
  EXPECT_EQ(bulletin_.file.mode, TextFileMode::kOutput);
  EXPECT_TRUE(dir_.Exists("bday.txt"));
  EXPECT_EQ(dir_.Size("bday.txt"), 0u);
  EXPECT_FALSE(dir_.Exists("bday.BAK"));
  EXPECT_FALSE(IoResultPending());
}

TEST_F(PrepareBulletinTest, TheBulletinBecomesTheBackupAndAnOlderBackupGoes) {
  dir_.Write("bday.txt", "previous bulletin");
  dir_.Write("bday.BAK", "older backup");
  EXPECT_EQ(Prepare("bday.txt"), -1);
  std::string backup = dir_.Path("bday.BAK");
  EXPECT_EQ(console_, "\r\nCreating backup file " + backup + ".\r\n");
  EXPECT_EQ(bulletin_.backup_name.view(), backup);
  EXPECT_EQ(dir_.Read("bday.BAK"), "previous bulletin");
  EXPECT_EQ(dir_.Size("bday.txt"), 0u);
  EXPECT_EQ(bulletin_.file.mode, TextFileMode::kOutput);
}

TEST_F(PrepareBulletinTest, AnOlderBackupInAnotherCaseIsReplacedNotDoubled) {
  dir_.Write("BDAY.TXT", "previous bulletin");
  dir_.Write("bday.bak", "older backup");
  EXPECT_EQ(Prepare("BDAY.TXT"), -1);
  EXPECT_EQ(dir_.Read("BDAY.BAK"), "previous bulletin");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT"}));
}

TEST_F(PrepareBulletinTest, AReadOnlyBulletinCountsAsAbsentAndCannotBeCreated) {
  dir_.Write("bday.txt", "previous bulletin");
  dir_.MakeReadOnly("bday.txt");
  EXPECT_EQ(Prepare("bday.txt"), 1);
  EXPECT_EQ(console_, "Error:  bulletin " + dir_.Path("bday.txt") + " could not be created.\r\n");
  EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin");
  EXPECT_FALSE(dir_.Exists("bday.BAK"));
}

TEST_F(PrepareBulletinTest, ABackupThatCannotBeDeletedLeavesTheBulletinAsItWas) {
  dir_.Write("bday.txt", "previous bulletin");
  dir_.Write("bday.BAK", "older backup");
  dir_.MakeReadOnly("bday.BAK");
  EXPECT_EQ(Prepare("bday.txt"), 1);
  EXPECT_EQ(console_, "\r\nCreating backup file " + dir_.Path("bday.BAK") + ".\r\nError:  bulletin " +
                          dir_.Path("bday.txt") + " could not be created.\r\n");
  EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin") << "never emptied";
  EXPECT_EQ(dir_.Read("bday.BAK"), "older backup");
}

TEST_F(PrepareBulletinTest, ABulletinNamedLikeItsBackupIsNotTouched) {
  for (const char* name : {"old.bak", "OLD.BAK", "xbAk"}) {
    dir_.Write(name, "previous bulletin");
    EXPECT_EQ(Prepare(name), 1) << name;
    EXPECT_EQ(console_, "Error:  bulletin " + dir_.Path(name) + " could not be created.\r\n") << name;
    EXPECT_EQ(dir_.Read(name), "previous bulletin") << name;
  }
}

TEST_F(PrepareBulletinTest, AMissingDirectoryFailsTheCreation) {
  EXPECT_EQ(Prepare("nodir\\bday.txt"), 1);
  EXPECT_EQ(console_, "Error:  bulletin " + dir_.Path("nodir\\bday.txt") + " could not be created.\r\n");
  EXPECT_FALSE(IoResultPending());
}

TEST_F(PrepareBulletinTest, AnEmptyPathIsStandardOutputWithoutBackup) {
  unit::StdoutCapture capture;
  int code = unit::ExitCodeOf(PrepareBulletin(bulletin_, Text()));
  WriteTextLine(bulletin_.file, Text("to standard output"));
  CloseTextFile(bulletin_.file);
  EXPECT_EQ(capture.Finish(), "to standard output\r\n");
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(bulletin_.backup_name.empty());
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(PrepareBulletinTest, RestoreBackupPutsThePreviousBulletinBack) {
  dir_.Write("bday.txt", "previous bulletin");
  ASSERT_EQ(Prepare("bday.txt"), -1);
  WriteTextLine(bulletin_.file, Text("unfinished"));
  RestoreBackup(bulletin_);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin");
  EXPECT_FALSE(dir_.Exists("bday.BAK"));
}

}  // namespace
