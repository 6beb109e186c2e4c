#include "bulletin/bulletin_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/aside_file.h"
#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

// The rule counts characters and does not look for a dot: "BDAY.AN" loses ".AN" and gives
// "BDAYBAK", and "BDAY" keeps only its "B". A name shorter than three characters is replaced
// whole, so "AB" gives "BAK". The new ending is in capitals whatever the case of the rest.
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

// The backup name serves unless it is the bulletin's own or its replaced
// characters reach into the folder part; a bulletin in the root folder or
// on a drive's working folder has its backup beside it.
TEST(BackupNameFaultTest, OnlyABackupOfTheBulletinItselfOrOfAnotherFolderIsRefused) {
  const struct {
    const char* path;
    BackupNameFault fault;
  } cases[] = {
      {"BDAY.TXT", BackupNameFault::kNone},
      {"C:\\BBS\\TXT\\BDAY.ANS", BackupNameFault::kNone},
      {"\\BDAY.TXT", BackupNameFault::kNone},
      {"/BDAY.TXT", BackupNameFault::kNone},
      {"C:BDAY.TXT", BackupNameFault::kNone},
      {"BDAY.BAK", BackupNameFault::kIsBulletin},
      {"txt\\bday.bak", BackupNameFault::kIsBulletin},
      {"C:\\BBS\\TXT\\T", BackupNameFault::kInAnotherFolder},
      {"TXT\\AB", BackupNameFault::kInAnotherFolder},
  };
  for (const auto& c : cases) EXPECT_EQ(FaultOfBackupName(Text(c.path)), c.fault) << c.path;
}

// The bulletin's two temporary names in the directory.
std::string NewVersionName(const std::string& bulletin) { return bulletin + kNewVersionSuffix; }
std::string SecondName(const std::string& bulletin) { return bulletin + kSecondNameSuffix; }

class PrepareBulletinTest : public ::testing::Test {
 protected:
  // Runs PrepareBulletin on `name` in the directory; returns its exit code
  // (-1 when the run goes on) and keeps the console output.
  int Prepare(const std::string& name) {
    // Marked before the call, so that console_ holds the output of this call alone.
    unit::OutputMark mark;
    int code = unit::ExitCodeOf(PrepareBulletin(bulletin_, dir_.Name(name)));
    console_ = mark.Since();
    return code;
  }

  // Writes `text` as the new bulletin and finishes it; its exit code as
  // Prepare gives it.
  int Finish(const std::string& text) {
    unit::OutputMark mark;
    WriteText(bulletin_.file, Text(std::string_view(text)));
    int code = unit::ExitCodeOf(FinishBulletin(bulletin_));
    console_ = mark.Since();
    return code;
  }

  void TearDown() override {
    DropNewBulletin(bulletin_);
  }

  // Declared before bulletin_, so it is destroyed after it.
  unit::MemoryDir dir_;
  BulletinFile bulletin_;
  std::string console_;
};

TEST_F(PrepareBulletinTest, WithoutABulletinTheNewOneIsWrittenAsideThenTakesItsName) {
  ASSERT_EQ(Prepare("bday.txt"), -1);
  EXPECT_EQ(console_, "");
  EXPECT_TRUE(bulletin_.backup_name.empty());
  EXPECT_EQ(bulletin_.file.mode, TextFileMode::kOutput);
  // Until it is finished, only the temporary file is there.
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{NewVersionName("bday.txt")});
  // The temporary file exists, still empty, as soon as the preparation succeeds.
  EXPECT_EQ(dir_.Size(NewVersionName("bday.txt")), 0u);
  EXPECT_FALSE(IoResultPending());

  EXPECT_EQ(Finish("new bulletin\r\n"), -1);
  EXPECT_EQ(console_, "");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"bday.txt"});
  EXPECT_EQ(dir_.Read("bday.txt"), "new bulletin\r\n");
}

TEST_F(PrepareBulletinTest, TheBulletinBecomesTheBackupOnlyWhenTheNewOneIsInPlace) {
  dir_.Write("bday.txt", "previous bulletin");
  dir_.Write("bday.BAK", "older backup");
  ASSERT_EQ(Prepare("bday.txt"), -1);
  std::string backup = dir_.Path("bday.BAK");
  // The backup is announced during preparation, although the files change only in Finish; the two
  // reads below show both old files still in place.
  EXPECT_EQ(console_, "\r\nCreating backup file " + backup + ".\r\n");
  EXPECT_EQ(bulletin_.backup_name.view(), backup);
  EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin");
  EXPECT_EQ(dir_.Read("bday.BAK"), "older backup");

  EXPECT_EQ(Finish("new bulletin\r\n"), -1);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"bday.BAK", "bday.txt"}));
  EXPECT_EQ(dir_.Read("bday.txt"), "new bulletin\r\n");
  // The backup now holds the bulletin just replaced, and the older backup's bytes are gone: one
  // generation is kept.
  EXPECT_EQ(dir_.Read("bday.BAK"), "previous bulletin");
}

// The backup name worked out from "BDAY.TXT" is "BDAY.BAK", while the older backup is spelled
// "bday.bak". The final listing must show a single backup, in the new spelling.
TEST_F(PrepareBulletinTest, AnOlderBackupInAnotherCaseIsReplacedNotDoubled) {
  dir_.Write("BDAY.TXT", "previous bulletin");
  dir_.Write("bday.bak", "older backup");
  ASSERT_EQ(Prepare("BDAY.TXT"), -1);
  ASSERT_EQ(Finish("new bulletin\r\n"), -1);
  EXPECT_EQ(dir_.Read("BDAY.BAK"), "previous bulletin");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT"}));
}

TEST_F(PrepareBulletinTest, ThePreviousBulletinAndTheOlderBackupStayUntilTheEnd) {
  // Given a run that is given up after its bulletin was prepared (a failed
  // scan, a stop): the new bulletin goes and nothing else changes.
  for (bool older : {false, true}) {
    dir_.Write("bday.txt", "previous bulletin");
    // The pass without an older backup has to come first: both passes share dir_, and a bday.BAK
    // left by the other would break the listing expected in the else branch.
    if (older) dir_.Write("bday.BAK", "older backup");
    ASSERT_EQ(Prepare("bday.txt"), -1) << older;
    WriteTextLine(bulletin_.file, Text("unfinished"));
    DropNewBulletin(bulletin_);
    // Giving up must not leave an I/O error behind for a later check to pick up.
    EXPECT_EQ(TakeIoResult(), 0) << older;
    EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin") << older;
    if (older) {
      EXPECT_EQ(dir_.Read("bday.BAK"), "older backup");
      EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"bday.BAK", "bday.txt"}));
    } else {
      EXPECT_EQ(dir_.Names(), std::vector<std::string>{"bday.txt"});
    }
  }
}

TEST_F(PrepareBulletinTest, WhatAKilledRunLeftIsRemoved) {
  dir_.Write("bday.txt", "previous bulletin");
  // Both temporary names are present here, but no run holds them. Their presence alone must not be
  // taken for another run at work, unlike in the next test.
  dir_.Write(NewVersionName("bday.txt"), "half a bulletin");
  dir_.Write(SecondName("bday.txt"), "previous bulletin");
  ASSERT_EQ(Prepare("bday.txt"), -1);
  // Size 0 shows that the 15 bytes of "half a bulletin" were discarded, not added to.
  EXPECT_EQ(dir_.Size(NewVersionName("bday.txt")), 0u);
  EXPECT_FALSE(dir_.Exists(SecondName("bday.txt")));
  ASSERT_EQ(Finish("new bulletin\r\n"), -1);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"bday.BAK", "bday.txt"}));
}

TEST_F(PrepareBulletinTest, ABulletinHeldByAnotherRunIsLeftAlone) {
  dir_.Write("bday.txt", "previous bulletin");
  dir_.Write("bday.BAK", "older backup");
  // Another run holds the bulletin: it made its temporary file.
  AsideFile other;
  ASSERT_EQ(StartAsideFile(other, dir_.Path("bday.txt")), AsideStart::kStarted);
  EXPECT_EQ(Prepare("bday.txt"), 1);
  // No line about a backup comes first, although a previous bulletin exists: the run is refused
  // before it announces one.
  EXPECT_EQ(console_, "Error:  bulletin " + dir_.Path("bday.txt") +
                          " is being written by another run.\r\n");
  EXPECT_EQ(dir_.Read("bday.txt"), "previous bulletin");
  EXPECT_EQ(dir_.Read("bday.BAK"), "older backup");
  EXPECT_TRUE(dir_.Exists(NewVersionName("bday.txt"))) << "the other run's file";
  // The other run ends here: its writer is closed, then EndAsideFile is called, after which its
  // temporary file is gone from the listing.
  unit::TestHost().Close(other.writer);
  EndAsideFile(other);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"bday.BAK", "bday.txt"}));
}

// A run that unwinds (a stop, the memory running out) takes its bulletin
// file out of scope with the new bulletin half written: the owner drops it,
// at each step of the night, and the board keeps what it had.
TEST_F(PrepareBulletinTest, ABulletinFileGoneOutOfScopeDropsTheNewBulletin) {
  const struct {
    const char* what;
    bool previous;  // a previous bulletin, which is to become the backup
    bool closed;    // the new bulletin was written whole and closed
  } cases[] = {
      {"the first night, while it is written", false, false},
      {"a later night, while it is written", true, false},
      {"a later night, closed before the swap", true, true},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    if (c.previous) dir.Write("bday.txt", "previous bulletin");
    const std::vector<std::string> before = dir.Names();
    {
      BulletinFile bulletin;
      unit::OutputMark mark;
      ASSERT_EQ(unit::ExitCodeOf(PrepareBulletin(bulletin, dir.Name("bday.txt"))), -1) << c.what;
      WriteTextLine(bulletin.file, Text("half a bulletin"));
      if (c.closed) CloseTextFile(bulletin.file);
      ASSERT_EQ(TakeIoResult(), 0) << c.what;
      EXPECT_NE(dir.Names(), before) << c.what << ": the new bulletin was not made";
    }
    EXPECT_EQ(dir.Names(), before) << c.what;
    if (c.previous) {
      EXPECT_EQ(dir.Read("bday.txt"), "previous bulletin") << c.what;
    }
    EXPECT_EQ(unit::TestHost().OpenHandles(), 0) << c.what;
  }
}

// Failures before the scan: the console's error and nothing changed on disk.
TEST_F(PrepareBulletinTest, ACreationErrorChangesNothing) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes; "" a directory
    std::vector<std::string> read_only;
    std::string bulletin;  // as configured, relative to the directory
    bool backup_line;
  } cases[] = {
      {"a read-only bulletin counts as absent and cannot be created",
       {{"bday.txt", "previous bulletin"}}, {"bday.txt"}, "bday.txt", false},
      {"an older backup that cannot be erased",
       {{"bday.txt", "previous bulletin"}, {"bday.BAK", "older backup"}}, {"bday.BAK"},
       "bday.txt", true},
      {"an older backup that is a directory",
       {{"bday.txt", "previous bulletin"}, {"bday.BAK", ""}}, {}, "bday.txt", true},
      {"a bulletin name held by a directory", {{"bday.txt", ""}}, {}, "bday.txt", false},
      {"a missing directory", {}, {}, "nodir\\bday.txt", false},
      {"a bulletin named like its backup", {{"old.bak", "previous bulletin"}}, {}, "old.bak",
       false},
      {"a bulletin named like its backup, in capitals", {{"OLD.BAK", "previous bulletin"}}, {},
       "OLD.BAK", false},
      {"a bulletin ending in bAk", {{"xbAk", "previous bulletin"}}, {}, "xbAk", false},
      // The backup's name would be "suBAK", in the directory above "sub".
      {"a backup that would leave the bulletin's folder",
       {{"sub/T", "previous bulletin"}, {"suBAK", "another program's file"}}, {}, "sub\\T",
       false},
      // The first night makes no backup, but refuses the name the second
      // night would refuse.
      {"a new bulletin named like its backup", {}, {}, "new.bak", false},
      {"a new bulletin whose backup would leave its folder",
       {{"sub/OTHER.TXT", "another program's file"}}, {}, "sub\\T", false},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir("case");
    for (const auto& [name, bytes] : c.files) {
      if (bytes.empty()) {
        dir.MakeDir(name);
        continue;
      }
      if (name.find('/') != std::string::npos) dir.MakeDir(name.substr(0, name.find('/')));
      dir.Write(name, bytes);
    }
    for (const std::string& name : c.read_only) dir.MakeReadOnly(name);
    const std::vector<std::string> before = dir.Names();

    unit::OutputMark mark;
    int code = unit::ExitCodeOf(PrepareBulletin(bulletin_, dir.Name(c.bulletin)));
    std::string console = mark.Since();

    EXPECT_EQ(code, 1) << c.what;
    std::string backup_line;
    if (c.backup_line) {
      std::string backup(BackupNameFor(dir.Name(c.bulletin)).view());
      backup_line = "\r\nCreating backup file " + backup + ".\r\n";
    }
    EXPECT_EQ(console, backup_line + "Error:  bulletin " + dir.Path(c.bulletin) +
                           " could not be created.\r\n")
        << c.what;
    EXPECT_FALSE(IoResultPending()) << c.what;
    EXPECT_EQ(dir.Names(), before) << c.what;
    for (const auto& [name, bytes] : c.files) {
      if (bytes.empty()) continue;
      EXPECT_EQ(dir.Read(name), bytes) << c.what << ": " << name;
    }
    if (!c.files.empty() && c.files[0].first == "sub/T") {
      EXPECT_EQ(dir.Names("sub"), std::vector<std::string>{"T"}) << c.what;
    }
  }
}

TEST_F(PrepareBulletinTest, AnEmptyPathIsStandardOutputWithoutBackup) {
  // One mark spans all three calls, so the comparison also proves that preparing and finishing
  // print nothing of their own.
  unit::OutputMark mark;
  int code = unit::ExitCodeOf(PrepareBulletin(bulletin_, Text()));
  WriteTextLine(bulletin_.file, Text("to standard output"));
  int finished = unit::ExitCodeOf(FinishBulletin(bulletin_));
  EXPECT_EQ(mark.Since(), "to standard output\r\n");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(finished, -1);
  EXPECT_TRUE(bulletin_.backup_name.empty());
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{});
}

}  // namespace
