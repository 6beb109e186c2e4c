// The reason of a failed file operation, noted by the DOS file rules and
// told on standard error by an error site: the latest failure's, never an
// older one's.
#include <gtest/gtest.h>

#include <string>

#include "dos/aside_file.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"
#include "host/dos_error_code.h"
#include "host/host_wrapper.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "dos/record_file.h"
#include "dos/session.h"
#include "dos/text_file.h"

namespace {

class FailureReasonTest : public ::testing::Test {
 protected:
  FailureReasonTest() : faults_(host_), session_(faults_) { SetProgramName("candles5"); }

  // What the error site writes now.
  std::string Reported() {
    std::size_t before = host_.StandardErrorBytes().size();
    ReportFailure();
    return host_.StandardErrorBytes().substr(before);
  }

  MemoryHost host_;
  FaultInjectingHost faults_;
  DosSession session_;
};

TEST_F(FailureReasonTest, EachRuleAndHostFailureNamesItsFileAndReason) {
  host_.WriteFile("bbs/mwork/users.dat", "x");
  host_.WriteFile("RO.TXT", "x");
  host_.SetReadOnly("RO.TXT", true);
  host_.MakeDirectory("DIR");
  const struct {
    const char* what;
    void (*fail)();
    const char* line;
  } cases[] = {
      {"a missing file", [] { OpenExistingFile(Text("bbs\\NONE.DAT"), HostOpenMode::kRead); },
       "candles5: /bbs/NONE.DAT: file not found\n"},
      {"a missing folder on the way",
       [] { OpenExistingFile(Text("nodir\\x\\users.dat"), HostOpenMode::kRead); },
       "candles5: /nodir/x/users.dat: path not found\n"},
      {"a folder opened as a file", [] { OpenExistingFile(Text("dir"), HostOpenMode::kRead); },
       "candles5: /DIR: is a directory\n"},
      {"a read-only file opened for writing",
       [] { OpenExistingFile(Text("ro.txt"), HostOpenMode::kReadWrite); },
       "candles5: /RO.TXT: read-only\n"},
      {"an existence test of a missing file", [] { FileExists(Text("NONE.CFG")); },
       "candles5: /NONE.CFG: file not found\n"},
  };
  for (const auto& c : cases) {
    c.fail();
    TakeIoResult();
    EXPECT_EQ(Reported(), c.line) << c.what;
    EXPECT_EQ(Reported(), "") << c.what << ": reported twice";
  }
}

TEST_F(FailureReasonTest, AFailedCallOnAnOpenFileNamesTheFileItWasOpenedOn) {
  host_.WriteFile("bbs/mwork/users.dat", std::string(300, 'x'));
  RecordFile users;
  OpenRecordFile(users, Text("BBS\\MWORK\\USERS.DAT"), 256);
  ASSERT_NE(ReadRecord(users), nullptr);
  EXPECT_EQ(ReadRecord(users), nullptr);
  EXPECT_EQ(TakeIoResult(), 100);
  EXPECT_EQ(Reported(),
            "candles5: /bbs/mwork/users.dat: the file ends inside a record of 256 bytes\n");

  // The bulletin is written aside; its reason names the bulletin.
  faults_.FailCall(HostCall::kWrite, 1, 101, std::string("BDAY.TXT") + kNewVersionSuffix);
  AsideFile aside;
  ASSERT_EQ(StartAsideFile(aside, "BDAY.TXT"), AsideStart::kStarted);
  TextFile bulletin;
  OpenTextForWriting(bulletin, AsideWriter(aside));
  WriteTextLine(bulletin, Text("a line"));
  CloseTextFile(bulletin);
  EXPECT_EQ(TakeIoResult(), 101);
  EXPECT_EQ(Reported(), "candles5: /BDAY.TXT: write fault\n");
  EndAsideFile(aside);
  CloseRecordFile(users);
}

// A step of the swap that fails is told with its own reason, not with that
// of the clean-up after it: the second name's erase fails too, in other
// words.
TEST_F(FailureReasonTest, AFailedSwapStepIsToldWithItsOwnReasonNotItsCleanUps) {
  host_.WriteFile("BDAY.TXT", "last night's");
  const std::string second_name = std::string("BDAY.TXT") + kSecondNameSuffix;
  faults_.FailCall(HostCall::kReplace, 1, io_code::kAccessDenied, second_name);
  faults_.FailCall(HostCall::kErase, 1, io_code::kDiskWriteError, second_name);
  AsideFile aside;
  ASSERT_EQ(StartAsideFile(aside, "BDAY.TXT"), AsideStart::kStarted);
  CloseHostFile(AsideWriter(aside));
  aside.writer = kNoHandle;
  EXPECT_FALSE(PutAsideFileInPlace(aside, "BDAY.BAK"));
  EXPECT_EQ(TakeIoResult(), io_code::kAccessDenied);
  EXPECT_EQ(Reported(), "candles5: /BDAY.TXT: access denied\n");
  ASSERT_EQ(faults_.FiredFaults().size(), 2u) << "the clean-up was not tried";
  EndAsideFile(aside);
  EXPECT_EQ(host_.ReadFile("BDAY.TXT"), "last night's");
}

// A host whose opens and looks fail with words of their own on the names
// that hold `refused`: a failed call is told with the words it gave.
// `refused` is opened as any file when `refuse_opens` is false, and looked
// at `looks_let_through` times first.
class OwnWordsHost final : public HostWrapper {
 public:
  using HostWrapper::HostWrapper;
  HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override {
    *handle = kNoHandle;
    if (!refuse_opens || path.find(refused) == std::string::npos) {
      return HostWrapper::Open(path, mode, handle);
    }
    return HostResult{code, "refused by the share"};
  }
  HostResult Inspect(const std::string& path, HostEntry* entry) override {
    *entry = HostEntry();
    if (path.find(refused) == std::string::npos || looks_let_through-- > 0) {
      return HostWrapper::Inspect(path, entry);
    }
    return HostResult{code, "refused by the share"};
  }
  std::string refused;
  int code = io_code::kAccessDenied;
  bool refuse_opens = true;
  int looks_let_through = 1000;
};

TEST(FailureReasonOfACallTest, AFailedOpenOrLookIsToldWithTheReasonItsCallGave) {
  const struct {
    const char* what;
    const char* refused;
    int code;
    bool refuse_opens;
    int looks_let_through;
    void (*fail)();
    int result;
    const char* line;
  } cases[] = {
      {"a file to read", "users.dat", io_code::kAccessDenied, true, 1000,
       [] { OpenExistingFile(Text("bbs\\users.dat"), HostOpenMode::kRead); },
       io_code::kAccessDenied, "candles5: /bbs/users.dat: refused by the share\n"},
      {"a missing file where a folder is missing", "users.dat", io_code::kFileNotFound, true, 1000,
       [] {
         HostPath path = ResolveDosName("bbs\\users.dat");
         path.directory_missing = true;
         OpenResolvedFile(path, HostOpenMode::kRead);
       },
       io_code::kPathNotFound, "candles5: /bbs/users.dat: refused by the share\n"},
      {"the bulletin's new version", "BDAY.TXT", io_code::kDiskWriteError, true, 1000,
       [] {
         AsideFile aside;
         StartAsideFile(aside, "BDAY.TXT");
       },
       io_code::kDiskWriteError, "candles5: /BDAY.TXT: refused by the share\n"},
      {"a name looked up", "users.dat", io_code::kAccessDenied, false, 0,
       [] { FileExists(Text("bbs\\users.dat")); }, 0,
       "candles5: /bbs/users.dat: refused by the share\n"},
      {"a file tested once its spelling is found in the listing", "users.dat",
       io_code::kAccessDenied, false, 0, [] { FileExists(Text("bbs\\USERS.DAT")); }, 0,
       "candles5: /bbs/users.dat: refused by the share\n"},
      {"the bulletin before its new version takes its place", "BDAY.TXT", io_code::kAccessDenied,
       false, 0,
       [] {
         AsideFile aside;
         if (StartAsideFile(aside, "BDAY.TXT") != AsideStart::kStarted) return;
         CloseHostFile(AsideWriter(aside));
         aside.writer = kNoHandle;
         PutAsideFileInPlace(aside, "BDAY.BAK", "");
         EndAsideFile(aside);
       },
       io_code::kAccessDenied, "candles5: /BDAY.TXT: refused by the share\n"},
  };
  for (const auto& c : cases) {
    MemoryHost host;
    host.WriteFile("bbs/users.dat", "x");
    host.WriteFile("BDAY.TXT", "last night's");
    OwnWordsHost words(host);
    words.refused = c.refused;
    words.code = c.code;
    words.refuse_opens = c.refuse_opens;
    words.looks_let_through = c.looks_let_through;
    DosSession session(words);
    SetProgramName("candles5");
    c.fail();
    EXPECT_EQ(TakeIoResult(), c.result) << c.what;
    ReportFailure();
    EXPECT_EQ(host.StandardErrorBytes(), c.line) << c.what;
  }
}

// A failure that replaces one still pending keeps the first one's reason:
// a step that fails after an earlier one failed names the earlier trouble,
// the one to fix.
TEST_F(FailureReasonTest, ALaterFailureOfAPendingOneKeepsTheFirstReason) {
  host_.MakeDirectory("DIR");
  OpenExistingFile(Text("NONE.DAT"), HostOpenMode::kRead);
  OpenExistingFile(Text("DIR"), HostOpenMode::kRead);
  EXPECT_EQ(TakeIoResult(), 5);
  EXPECT_EQ(Reported(), "candles5: /NONE.DAT: file not found\n");
  // Once taken, a new failure has its own reason again.
  OpenExistingFile(Text("DIR"), HostOpenMode::kRead);
  TakeIoResult();
  EXPECT_EQ(Reported(), "candles5: /DIR: is a directory\n");
}

// A failure without a reason of its own (a console write) after the older
// failure was taken leaves no older reason to be told for it.
TEST_F(FailureReasonTest, AFailureWithoutAReasonForgetsATakenOne) {
  OpenExistingFile(Text("NONE.DAT"), HostOpenMode::kRead);
  TakeIoResult();
  SetIoResult(101);
  TakeIoResult();
  EXPECT_EQ(Reported(), "");
}

// The reason goes to standard error; the pending result and standard
// output are as they were.
TEST_F(FailureReasonTest, TheReportTouchesNeitherThePendingResultNorStandardOutput) {
  OpenExistingFile(Text("NONE.DAT"), HostOpenMode::kRead);
  EXPECT_EQ(Reported(), "candles5: /NONE.DAT: file not found\n");
  EXPECT_EQ(TakeIoResult(), 2);
  EXPECT_EQ(host_.StandardOutputBytes(), "");
}

TEST_F(FailureReasonTest, AProblemFoundWithoutAFailureIsToldAtOnce) {
  host_.WriteFile("candles.cfg", "");
  ReportProblem(Text("CANDLES.CFG"), "line 7 must start with A or N");
  EXPECT_EQ(host_.StandardErrorBytes(), "candles5: /candles.cfg: line 7 must start with A or N\n");
}

// The path a reason line shows, as a POSIX or Windows host gives it in
// full: "." components and repeated separators go, ".." stays (through a
// symbolic link "a/../b" need not be "b").
TEST(NormalPathForReasonTest, DropsDotComponentsAndRepeatedSeparatorsOnly) {
  const struct {
    const char* full;
    const char* shown;
  } cases[] = {
      {"/srv/bbs/./mwork/users.dat", "/srv/bbs/mwork/users.dat"},
      {"/srv/bbs/mwork/users.dat", "/srv/bbs/mwork/users.dat"},
      {"/srv//bbs///mwork/users.dat", "/srv/bbs/mwork/users.dat"},
      {"//srv/bbs/BDAY.TXT", "/srv/bbs/BDAY.TXT"},
      {"/srv/bbs/./././BDAY.TXT", "/srv/bbs/BDAY.TXT"},
      {"/srv/bbs/../dos/c/BDAY.TXT", "/srv/bbs/../dos/c/BDAY.TXT"},
      {"/srv/bbs/./../dos/./c/..", "/srv/bbs/../dos/c/.."},
      {"/srv/bbs/.", "/srv/bbs"},
      {"/srv/bbs/txt/", "/srv/bbs/txt/"},
      {"/srv/bbs/txt//", "/srv/bbs/txt/"},
      {"/.", "/"},
      {"/", "/"},
      {"/srv/bbs/.hidden/..x/...", "/srv/bbs/.hidden/..x/..."},
      {"/srv/a\\.\\b", "/srv/a\\.\\b"},  // a backslash is a name's byte on POSIX
      {"./bbs/mwork", "bbs/mwork"},
      {".", "."},
      {"", ""},
      {"C:\\BBS\\.\\TXT\\BDAY.ANS", "C:\\BBS\\TXT\\BDAY.ANS"},
      {"C:\\BBS\\\\MWORK/./USERS.DAT", "C:\\BBS\\MWORK\\USERS.DAT"},
      {"Z:\\srv\\.\\bbs\\..\\TXT", "Z:\\srv\\bbs\\..\\TXT"},
      {"z:/srv/./bbs", "z:\\srv\\bbs"},
      {"a:\\.\\BDAY.ANS", "a:\\BDAY.ANS"},
      // Only a letter before the colon makes a drive: these are POSIX names.
      {"_:\\BBS\\.\\TXT", "_:\\BBS\\.\\TXT"},
      {"~:/srv/./bbs", "~:/srv/bbs"},
      {"C:\\.", "C:\\"},
      {"\\\\server\\share\\.\\BBS\\BDAY.ANS", "\\\\server\\share\\BBS\\BDAY.ANS"},
      {"\\\\?\\C:\\BBS\\.\\BDAY.ANS", "\\\\?\\C:\\BBS\\.\\BDAY.ANS"},
      {"\\\\.\\PIPE\\.\\x", "\\\\.\\PIPE\\.\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalPathForReason(c.full), c.shown) << c.full;
  }
}

// A host that names a relative path as the POSIX host does: the working
// folder, a slash and the path as the program spelt it.
class WorkingFolderHost final : public HostWrapper {
 public:
  using HostWrapper::HostWrapper;
  std::string FullPath(const std::string& path) override { return "/srv/bbs/" + path; }
};

TEST(NormalPathForReasonTest, AReasonLineShowsTheNormalPath) {
  MemoryHost host;
  WorkingFolderHost named(host);
  DosSession session(named);
  SetProgramName("candles10");
  host.MakeDirectory("mwork");
  OpenExistingFile(Text(".\\mwork\\.\\\\users.dat"), HostOpenMode::kRead);
  TakeIoResult();
  ReportFailure();
  EXPECT_EQ(host.StandardErrorBytes(), "candles10: /srv/bbs/mwork/users.dat: file not found\n");
}

}  // namespace
