#include "dos/dos_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/io_result.h"
#include "dos/session.h"
#include "host/host_wrapper.h"
#include "host/memory/memory_host.h"
#include "host/dos_error_code.h"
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

// A length of zero is not absence.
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

// The pending code is set first, so an empty path may not return early without clearing it.
TEST_F(FileExistsTest, EmptyPathIsFalseEvenAfterAnEarlierFailure) {
  SetIoResult(io_code::kFileNotFound);
  EXPECT_FALSE(FileExists(Text()));
  EXPECT_FALSE(IoResultPending());
}

// The older code belongs to another operation; taken for the lookup's own result, it would turn
// this answer into false.
TEST_F(FileExistsTest, AnEarlierFailureIsTakenAndDoesNotHideTheFile) {
  dir_.Write("bday.txt", "old bulletin");
  SetIoResult(io_code::kDiskWriteError);
  EXPECT_TRUE(FileExists(dir_.Name("bday.txt")));
  EXPECT_FALSE(IoResultPending());
}

// --- OpenResolvedFile --------------------------------------------------------

// A name resolved before its open: a file gone meanwhile from a folder that
// is there is "file not found" (2), one in a folder that is missing "path
// not found" (3).
TEST(OpenResolvedFileTest, AMissingFileAndAMissingFolderGiveTheirOwnCodes) {
  const struct {
    const char* what;
    const char* name;
    int code;
  } cases[] = {
      {"file gone from its folder", "bbs/candles.cfg", io_code::kFileNotFound},
      {"folder missing", "nowhere/candles.cfg", io_code::kPathNotFound},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    dir.MakeDir("bbs");
    dir.Write("bbs/candles.cfg", "BDAY.TXT\r\n");
    const HostPath path = ResolveDosName(dir.Path(c.name));
    unit::TestHost().Remove(dir.Path("bbs/candles.cfg"));
    EXPECT_EQ(OpenResolvedFile(path, HostOpenMode::kRead).handle, kNoHandle) << c.what;
    EXPECT_EQ(TakeIoResult(), c.code) << c.what;
  }
}

// --- EraseOtherSpelling ------------------------------------------------------

// The backup name BDAY.BAK where the folder holds the file in other letter
// cases: the other spelling goes, and an erase that fails leaves its code.
TEST(EraseOtherSpellingTest, TheOtherSpellingGoesOrItsFailureIsPending) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // in the folder before
    int erase_code;                  // the host's erase fails with it; 0: it works
    int code;                        // the result left pending
    std::vector<std::string> after;
  } cases[] = {
      {"another spelling", {"bday.bak"}, 0, 0, {}},
      {"another spelling, the erase fails", {"bday.bak"}, io_code::kAccessDenied,
       io_code::kAccessDenied, {"bday.bak"}},
      {"another spelling, the disk fails", {"Bday.Bak"}, io_code::kDiskWriteError,
       io_code::kDiskWriteError, {"Bday.Bak"}},
      {"the name as spelled is there too", {"BDAY.BAK", "bday.bak"}, 0, 0,
       {"BDAY.BAK", "bday.bak"}},
      {"no such file", {"BDAY.TXT"}, 0, 0, {"BDAY.TXT"}},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    for (const std::string& name : c.files) dir.Write(name, "older backup");
    unit::FaultSession faults;
    if (c.erase_code != 0) faults.host.FailCall(HostCall::kErase, 1, c.erase_code);
    EraseOtherSpelling(dir.Name("BDAY.BAK"));
    EXPECT_EQ(TakeIoResult(), c.code) << c.what;
    EXPECT_EQ(dir.Names(), c.after) << c.what;
  }
}

// A host whose root folder is not its working folder, as a POSIX system's
// is not: a path from "/" reaches the memory host's folder "root", any
// other one its folder "work".
class RootedHost final : public HostWrapper {
 public:
  using HostWrapper::HostWrapper;

  HostResult Inspect(const std::string& path, HostEntry* entry) override {
    return HostWrapper::Inspect(Placed(path), entry);
  }
  HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return HostWrapper::ListDirectory(Placed(path), names);
  }
  HostResult Erase(const std::string& path) override { return HostWrapper::Erase(Placed(path)); }

 private:
  static std::string Placed(const std::string& path) {
    return path.starts_with("/") ? "root" + path : "work/" + path;
  }
};

// A backup name in the root folder: the other spelling is looked for in
// the root, not in the working folder.
TEST(EraseOtherSpellingTest, ANameInTheRootFolderIsLookedForInTheRoot) {
  MemoryHost memory;
  memory.MakeDirectory("root");
  memory.MakeDirectory("work");
  memory.WriteFile("root/bday.bak", "older backup");
  memory.WriteFile("work/BDAY.BAK", "another folder's");
  RootedHost host(memory);
  DosSession session(host);
  EraseOtherSpelling(Text("\\BDAY.BAK"));
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_FALSE(memory.Exists("root/bday.bak"));
  EXPECT_TRUE(memory.Exists("work/BDAY.BAK"));
}

}  // namespace
