// What every host does alike: the same cases run on the real host of the
// build (POSIX, or Windows under wine) in a temporary folder with its
// standard streams redirected, and on the memory host that the other unit
// tests stand on. A case that passes on the memory host and fails on a real
// one shows where the memory host, and every test built on it, is wrong.
//
// The cases reach the host through `host` alone; what no host call can
// arrange (a folder, the read-only attribute, the standard streams) is the
// subject's (HostSubject below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_error_code.h"
#include "host/host.h"
#include "host/memory/memory_host.h"
#include "host/write_all.h"
#include "unit/real_host_support.h"
#include "unit/host_result_code.h"
#include "unit/unit_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Where standard input comes from.
enum class InputKind { kPipe, kNullDevice, kClosed };

// A host under test and the arrangements its calls cannot make. Names are
// relative to the subject's empty folder, Root().
class HostSubject {
 public:
  virtual ~HostSubject() = default;
  virtual Host& host() const = 0;
  virtual const std::string& Root() const = 0;
  virtual void MakeDirectory(const std::string& name) = 0;
  virtual void SetReadOnly(const std::string& name) = 0;
  // Keeps what standard output is given from here on, until TakeOutput().
  virtual void StartOutput() = 0;
  virtual std::string TakeOutput() = 0;
  // Standard input gives `bytes` (kPipe), then ends; false where the host
  // cannot be given such an input here.
  virtual bool SetInput(InputKind kind, const std::string& bytes) = 0;
  // A file on a full device, whose writes fail; "" where there is none.
  virtual std::string FullDevice() const { return ""; }
  // The folder `name` gets the sticky bit: only an entry's owner (or the
  // folder's) may rename or remove it. False where there is no such bit.
  virtual bool MakeSticky(const std::string& name) = 0;
  // The entry `name` becomes another account's; false where the running
  // account cannot be made a stranger to it here.
  virtual bool GiveToAnotherAccount(const std::string& name) = 0;
  // The running account may no longer open the file `name`; false where it
  // cannot be kept from it here (root reads any file).
  virtual bool MakeUnreadable(const std::string& name) = 0;
};

// The build's real host, on a temporary folder.
class SystemSubject final : public HostSubject {
 public:
  ~SystemSubject() override { RestoreInput(); }
  Host& host() const override { return SystemHost(); }
  const std::string& Root() const override { return dir_.path(); }
  void MakeDirectory(const std::string& name) override { dir_.MakeDir(name); }
  void SetReadOnly(const std::string& name) override { dir_.MakeReadOnly(name); }
  void StartOutput() override { capture_.emplace(); }
  std::string TakeOutput() override {
    std::string output = capture_->Finish();
    capture_.reset();
    return output;
  }
#ifdef _WIN32
  // The Windows host's keys from pipes, files and the null device have
  // their own tests (tests/windows/win32_host_test.cc).
  bool SetInput(InputKind, const std::string&) override { return false; }
#else
  bool SetInput(InputKind kind, const std::string& bytes) override {
    RestoreInput();
    saved_input_ = dup(STDIN_FILENO);
    if (saved_input_ < 0) return false;
    switch (kind) {
      case InputKind::kPipe: {
        int ends[2];
        if (pipe(ends) != 0) return false;
        bool whole = write(ends[1], bytes.data(), bytes.size()) ==
                     static_cast<ssize_t>(bytes.size());
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        return whole;
      }
      case InputKind::kNullDevice: {
        int null_device = open("/dev/null", O_RDONLY);
        if (null_device < 0) return false;
        dup2(null_device, STDIN_FILENO);
        close(null_device);
        return true;
      }
      case InputKind::kClosed:
        close(STDIN_FILENO);
        return true;
    }
    return false;
  }
  std::string FullDevice() const override { return "/dev/full"; }
#endif
#ifdef _WIN32
  bool MakeSticky(const std::string&) override { return false; }
  bool MakeUnreadable(const std::string&) override { return false; }
#else
  bool MakeSticky(const std::string& name) override {
    return chmod(dir_.Path(name).c_str(), 01777) == 0;
  }
  bool MakeUnreadable(const std::string& name) override {
    return geteuid() != 0 && chmod(dir_.Path(name).c_str(), 0) == 0;
  }
#endif
  // Giving a file away takes root, who may then still replace it.
  bool GiveToAnotherAccount(const std::string&) override { return false; }

 private:
  void RestoreInput() {
#ifndef _WIN32
    if (saved_input_ < 0) return;
    dup2(saved_input_, STDIN_FILENO);
    close(saved_input_);
    saved_input_ = -1;
#endif
  }

  unit::TempDir dir_;
  std::optional<unit::StdoutCapture> capture_;
  int saved_input_ = -1;
};

// The memory host of the test's session, on a folder of its tree.
class MemorySubject final : public HostSubject {
 public:
  MemorySubject() { unit::TestHost().MakeDirectory(root_); }
  Host& host() const override { return unit::TestHost(); }
  const std::string& Root() const override { return root_; }
  void MakeDirectory(const std::string& name) override {
    unit::TestHost().MakeDirectory(root_ + "/" + name);
  }
  void SetReadOnly(const std::string& name) override {
    unit::TestHost().SetReadOnly(root_ + "/" + name, true);
  }
  void StartOutput() override { output_.emplace(); }
  std::string TakeOutput() override { return output_->Since(); }
  bool SetInput(InputKind kind, const std::string& bytes) override {
    unit::TestHost().SetStandardInput(kind == InputKind::kPipe ? bytes : "");
    return true;
  }
  bool MakeSticky(const std::string& name) override {
    unit::TestHost().SetStickyFolder(root_ + "/" + name, true);
    return true;
  }
  bool GiveToAnotherAccount(const std::string& name) override {
    unit::TestHost().SetOwnedByAnotherAccount(root_ + "/" + name, true);
    return true;
  }
  bool MakeUnreadable(const std::string& name) override {
    unit::TestHost().SetUnreadable(root_ + "/" + name, true);
    return true;
  }

 private:
  std::string root_ = "contract";
  std::optional<unit::OutputMark> output_;
};

enum class HostKind { kSystem, kMemory };

// Where a folder on the way is missing, a host may give 3 or, as POSIX does
// not tell the two apart, 2: the DOS rules tell them apart themselves, as
// they walk the path (dos_path.h).
constexpr int kNotFound = -100;  // 2 or 3
bool IsNotFound(int code) {
  return code == io_code::kFileNotFound || code == io_code::kPathNotFound;
}

std::unique_ptr<HostSubject> MakeSubject(HostKind kind) {
  if (kind == HostKind::kSystem) return std::make_unique<SystemSubject>();
  return std::make_unique<MemorySubject>();
}

std::string HostKindName(const ::testing::TestParamInfo<HostKind>& info) {
#ifdef _WIN32
  const char* system = "Win32";
#else
  const char* system = "Posix";
#endif
  return info.param == HostKind::kSystem ? system : "Memory";
}

class HostContractTest : public ::testing::TestWithParam<HostKind> {
 protected:
  HostContractTest() : subject_(MakeSubject(GetParam())), host(subject_->host()) {}

  // The host path of `name` in the subject's folder.
  std::string Path(const std::string& name) const { return subject_->Root() + "/" + name; }

  // Makes the file `name` with `bytes` in it through the host.
  void Put(const std::string& name, const std::string& bytes) {
    HostHandle handle = kNoHandle;
    ASSERT_EQ(host.Open(Path(name), HostOpenMode::kCreate, &handle).code, 0) << name;
    ASSERT_EQ(WriteAll(handle, bytes), 0) << name;
    ASSERT_EQ(unit::Code(host.Close(handle)), 0) << name;
  }

  // Writes all of `bytes` at `handle`, through the program's own loop over
  // short writes; the code of the write that failed.
  int WriteAll(HostHandle handle, const std::string& bytes) {
    return unit::Code(::WriteAll(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
        [&](const unsigned char* from, std::size_t count, std::size_t* written) {
          return host.Write(handle, from, count, written);
        },
        [] { return true; }));
  }

  // Everything there is to read at `handle`, `piece` bytes a read at most.
  std::string ReadRest(HostHandle handle, std::size_t piece = 4096) {
    std::string bytes;
    std::vector<unsigned char> buffer(piece);
    for (;;) {
      std::size_t got = 0;
      int code = unit::Code(host.Read(handle, buffer.data(), buffer.size(), &got));
      EXPECT_EQ(code, 0);
      if (code != 0 || got == 0) return bytes;
      EXPECT_LE(got, piece);
      bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
  }

  // The bytes of the file `name` as the host reads them, or "<failed N>".
  std::string Get(const std::string& name) {
    HostHandle handle = kNoHandle;
    if (int code = host.Open(Path(name), HostOpenMode::kRead, &handle).code) {
      return "<failed " + std::to_string(code) + ">";
    }
    std::string bytes = ReadRest(handle);
    EXPECT_EQ(unit::Code(host.Close(handle)), 0) << name;
    return bytes;
  }

  // The names in the folder `name` ("" is the subject's own), sorted.
  std::vector<std::string> Names(const std::string& name = "") {
    std::vector<std::string> names;
    EXPECT_EQ(unit::Code(host.ListDirectory(name.empty() ? subject_->Root() : Path(name), &names)), 0);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<HostSubject> subject_;
  Host& host;
};

INSTANTIATE_TEST_SUITE_P(Hosts, HostContractTest,
                         ::testing::Values(HostKind::kSystem, HostKind::kMemory), HostKindName);

// --- what an entry is -------------------------------------------------------

TEST_P(HostContractTest, InspectTellsWhatStandsAtAPath) {
  Put("bday.txt", "bulletin");
  Put("users.dat", "records");
  subject_->SetReadOnly("users.dat");
  subject_->MakeDirectory("mwork");
  const struct {
    const char* name;
    bool exists;
    bool directory;
    bool read_only;
  } cases[] = {
      {"bday.txt", true, false, false},
      {"users.dat", true, false, true},
      {"mwork", true, true, false},
      {"missing.txt", false, false, false},
      {"nodir/users.dat", false, false, false},
      {"bday.txt/users.dat", false, false, false},  // a path through a file
  };
  for (const auto& c : cases) {
    HostEntry entry;
    entry.exists = !c.exists;  // the call sets every field
    EXPECT_EQ(host.Inspect(Path(c.name), &entry).code, 0) << c.name;
    EXPECT_EQ(entry.exists, c.exists) << c.name;
    EXPECT_EQ(entry.directory, c.directory) << c.name;
    EXPECT_EQ(entry.read_only, c.read_only) << c.name;
  }
}

TEST_P(HostContractTest, ListDirectoryGivesEveryNameAsItIsSpelled) {
  Put("BDAY.TXT", "");
  Put("bday.bak", "");
  Put("caf\x82.txt", "");  // a code-page-437 name
  subject_->MakeDirectory("MWork");
  Put("MWork/users.dat", "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"BDAY.TXT", "MWork", "bday.bak", "caf\x82.txt"}));
  EXPECT_EQ(Names("MWork"), std::vector<std::string>{"users.dat"});

  std::vector<std::string> names = {"left over"};
  EXPECT_PRED1(IsNotFound, unit::Code(host.ListDirectory(Path("missing"), &names)));
  EXPECT_PRED1(IsNotFound, unit::Code(host.ListDirectory(Path("BDAY.TXT"), &names)));
}

// --- opening, reading and writing -------------------------------------------

TEST_P(HostContractTest, OpenRefusesWithTheDosCodeAndMakesNothing) {
  Put("bday.txt", "bulletin");
  Put("readonly.txt", "kept");
  subject_->SetReadOnly("readonly.txt");
  subject_->MakeDirectory("sub");
  const struct {
    const char* what;
    const char* name;
    HostOpenMode mode;
    int code;
  } cases[] = {
      {"a missing file", "missing.txt", HostOpenMode::kRead, io_code::kFileNotFound},
      {"a missing file, for update", "missing.txt", HostOpenMode::kReadWrite,
       io_code::kFileNotFound},
      {"a missing folder", "nodir/x.txt", HostOpenMode::kRead, kNotFound},
      {"a new file in a missing folder", "nodir/x.txt", HostOpenMode::kCreate, kNotFound},
      {"a path through a file", "bday.txt/x.txt", HostOpenMode::kCreate, kNotFound},
      // Not here: emptying a read-only file, which a POSIX host leaves to
      // the permissions (a superuser may); the DOS rules look at the
      // attribute before they create.
      {"a folder, to empty it", "sub", HostOpenMode::kCreate, io_code::kAccessDenied},
      {"an existing file, made anew", "bday.txt", HostOpenMode::kCreateNew,
       io_code::kAccessDenied},
      {"a folder, made anew", "sub", HostOpenMode::kCreateNew, io_code::kAccessDenied},
  };
  for (const auto& c : cases) {
    HostHandle handle = 12345;
    HostResult result = host.Open(Path(c.name), c.mode, &handle);
    const int code = result.code;
    if (c.code == kNotFound) {
      EXPECT_PRED1(IsNotFound, code) << c.what;
    } else {
      EXPECT_EQ(code, c.code) << c.what;
    }
    EXPECT_EQ(handle, kNoHandle) << c.what;
    // The refusal comes with the host's words for it.
    EXPECT_NE(result.why, "") << c.what;
    if (code == io_code::kFileNotFound) {
      EXPECT_EQ(result.why, host.ReasonText(HostReason::kNotFound)) << c.what;
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"bday.txt", "readonly.txt", "sub"}));
  EXPECT_EQ(Names("sub"), std::vector<std::string>{});
  EXPECT_EQ(Get("bday.txt"), "bulletin");
  EXPECT_EQ(Get("readonly.txt"), "kept");
}

TEST_P(HostContractTest, CreateEmptiesAndUpdateWritesOverTheStart) {
  Put("bday.txt", "old bulletin");
  Put("bday.txt", "new");
  EXPECT_EQ(Get("bday.txt"), "new");

  // For update: nothing is emptied, and writing starts at the first byte.
  HostHandle handle = kNoHandle;
  HostResult opened = host.Open(Path("bday.txt"), HostOpenMode::kReadWrite, &handle);
  ASSERT_EQ(opened.code, 0);
  EXPECT_EQ(opened.why, "") << "an open that worked has no reason to tell";
  EXPECT_EQ(WriteAll(handle, "N"), 0);
  EXPECT_EQ(unit::Code(host.Close(handle)), 0);
  EXPECT_EQ(Get("bday.txt"), "New");

  // A read-only file is read as any other.
  subject_->SetReadOnly("bday.txt");
  EXPECT_EQ(Get("bday.txt"), "New");
}

TEST_P(HostContractTest, ReadsGiveTheBytesInPiecesThenNothingAtTheEnd) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
  Put("users.dat", bytes);
  HostHandle handle = kNoHandle;
  ASSERT_EQ(host.Open(Path("users.dat"), HostOpenMode::kRead, &handle).code, 0);
  std::int64_t length = -1;
  EXPECT_EQ(unit::Code(host.Length(handle, &length)), 0);
  EXPECT_EQ(length, 5000);
  EXPECT_EQ(ReadRest(handle, 1000), bytes);
  std::size_t got = 99;
  unsigned char byte = 0;
  EXPECT_EQ(unit::Code(host.Read(handle, &byte, 1, &got)), 0);
  EXPECT_EQ(got, 0u) << "past the end";
  EXPECT_EQ(unit::Code(host.Close(handle)), 0);
}

TEST_P(HostContractTest, LengthFollowsWhatAnotherHandleAddsToTheFile) {
  Put("users.dat", std::string(256, 'a'));
  HostHandle reader = kNoHandle;
  ASSERT_EQ(host.Open(Path("users.dat"), HostOpenMode::kRead, &reader).code, 0);
  EXPECT_EQ(ReadRest(reader), std::string(256, 'a'));

  // Another program adds a record: it reads to the end and writes there.
  HostHandle writer = kNoHandle;
  ASSERT_EQ(host.Open(Path("users.dat"), HostOpenMode::kReadWrite, &writer).code, 0);
  EXPECT_EQ(ReadRest(writer).size(), 256u);
  EXPECT_EQ(WriteAll(writer, std::string(256, 'g')), 0);
  EXPECT_EQ(unit::Code(host.Close(writer)), 0);

  std::int64_t length = -1;
  EXPECT_EQ(unit::Code(host.Length(reader, &length)), 0);
  EXPECT_EQ(length, 512);
  EXPECT_EQ(ReadRest(reader), std::string(256, 'g'));
  EXPECT_EQ(unit::Code(host.Close(reader)), 0);
}

TEST_P(HostContractTest, AWriteToAFullDeviceFailsWith101) {
  const std::string device = subject_->FullDevice();
  if (device.empty()) GTEST_SKIP() << "no full device on this host";
  HostHandle handle = kNoHandle;
  ASSERT_EQ(host.Open(device, HostOpenMode::kCreate, &handle).code, 0);
  EXPECT_EQ(WriteAll(handle, std::string(200, 'f')), io_code::kDiskWriteError);
  unit::Code(host.Close(handle));
}

// --- names ------------------------------------------------------------------

TEST_P(HostContractTest, EraseTakesAFileAndRefusesTheRest) {
  Put("bday.bak", "old backup");
  subject_->MakeDirectory("sub");
  EXPECT_EQ(unit::Code(host.Erase(Path("bday.bak"))), 0);
  EXPECT_EQ(unit::Code(host.Erase(Path("bday.bak"))), io_code::kFileNotFound);
  EXPECT_PRED1(IsNotFound, unit::Code(host.Erase(Path("nodir/bday.bak"))));
  EXPECT_EQ(unit::Code(host.Erase(Path("sub"))), io_code::kAccessDenied);
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
}

TEST_P(HostContractTest, ReplaceTakesTheNameOfAFileButNeverOfAFolder) {
  Put("new.txt", "new bulletin");
  Put("bday.txt", "previous bulletin");
  subject_->MakeDirectory("sub");
  EXPECT_EQ(unit::Code(host.Replace(Path("missing.txt"), Path("x.txt"), kNoHandle)),
            io_code::kFileNotFound);
  EXPECT_EQ(unit::Code(host.Replace(Path("new.txt"), Path("sub"), kNoHandle)), io_code::kAccessDenied);
  EXPECT_EQ(unit::Code(host.Replace(Path("new.txt"), Path("bday.txt"), kNoHandle)), 0);
  EXPECT_EQ(Get("bday.txt"), "new bulletin");
  EXPECT_EQ(Names(), (std::vector<std::string>{"bday.txt", "sub"}));
}

TEST_P(HostContractTest, ALinkIsASecondNameOfTheSameBytes) {
  Put("bday.txt", "previous bulletin");
  Put("other.txt", "");
  int code = unit::Code(host.Link(Path("bday.txt"), Path("bday.lnk")));
  if (code == kHostUnsupported) GTEST_SKIP() << "no second names on this file system";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Get("bday.lnk"), "previous bulletin");
  EXPECT_EQ(unit::Code(host.Link(Path("bday.txt"), Path("other.txt"))), io_code::kAccessDenied);
  EXPECT_EQ(Get("other.txt"), "");
  EXPECT_EQ(unit::Code(host.Erase(Path("bday.txt"))), 0);
  EXPECT_EQ(Get("bday.lnk"), "previous bulletin") << "the bytes stay with the second name";
}

TEST_P(HostContractTest, AFileMadeAnewIsHeldUntilItsLastHandleCloses) {
  HostHandle made = kNoHandle;
  ASSERT_EQ(host.Open(Path("bday.new"), HostOpenMode::kCreateNew, &made).code, 0);
  EXPECT_EQ(WriteAll(made, "half"), 0);
  HostHandle copy = kNoHandle;
  ASSERT_EQ(unit::Code(host.Duplicate(made, &copy)), 0);
  EXPECT_EQ(unit::Code(host.RemoveStale(Path("bday.new"))), kHostHeld);
  EXPECT_EQ(unit::Code(host.Close(made)), 0);
  EXPECT_EQ(unit::Code(host.RemoveStale(Path("bday.new"))), kHostHeld) << "the copy holds it";
  EXPECT_EQ(unit::Code(host.Close(copy)), 0);
  EXPECT_EQ(unit::Code(host.RemoveStale(Path("bday.new"))), 0) << "left by a run that ended";
  EXPECT_EQ(Names(), std::vector<std::string>{});
  EXPECT_EQ(unit::Code(host.RemoveStale(Path("bday.new"))), 0) << "nothing there is no failure";

  subject_->MakeDirectory("sub");
  EXPECT_EQ(unit::Code(host.RemoveStale(Path("sub"))), io_code::kAccessDenied);

  // Discarding erases the file and closes its handle.
  ASSERT_EQ(host.Open(Path("bday.new"), HostOpenMode::kCreateNew, &made).code, 0);
  EXPECT_EQ(unit::Code(host.Discard(made, Path("bday.new"))), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
}

TEST_P(HostContractTest, MayCreateInAFolderOnly) {
  Put("bday.txt", "");
  EXPECT_TRUE(host.MayCreateIn(subject_->Root()));
  EXPECT_FALSE(host.MayCreateIn(Path("missing")));
  EXPECT_FALSE(host.MayCreateIn(Path("bday.txt")));
  EXPECT_EQ(Names(), std::vector<std::string>{"bday.txt"}) << "asking makes nothing";
}

TEST_P(HostContractTest, MayReplaceAllButAnotherAccountsFileInAStickyFolder) {
  Put("bday.txt", "tonight");
  EXPECT_TRUE(host.MayReplace(Path("bday.txt")));
  EXPECT_TRUE(host.MayReplace(Path("missing.txt"))) << "nothing there keeps its name";
  subject_->MakeDirectory("shared");
  if (!subject_->MakeSticky("shared")) return;
  Put("shared/BDAY.TXT", "last night");
  Put("shared/BDAY.BAK", "the night before");
  EXPECT_TRUE(host.MayReplace(Path("shared/BDAY.TXT"))) << "the account's own file";
  if (!subject_->GiveToAnotherAccount("shared/BDAY.TXT")) return;
  EXPECT_FALSE(host.MayReplace(Path("shared/BDAY.TXT")));
  EXPECT_TRUE(host.MayReplace(Path("shared/BDAY.BAK")));
  // What the answer foretells: the file keeps its name and its bytes.
  EXPECT_EQ(unit::Code(host.Replace(Path("bday.txt"), Path("shared/BDAY.TXT"), kNoHandle)),
            io_code::kAccessDenied);
  EXPECT_EQ(unit::Code(host.Replace(Path("shared/BDAY.TXT"), Path("shared/BDAY.BAK"), kNoHandle)),
            io_code::kAccessDenied);
  EXPECT_EQ(unit::Code(host.Replace(Path("shared/BDAY.TXT"), Path("shared/BDAY.OLD"), kNoHandle)),
            io_code::kAccessDenied);
  EXPECT_EQ(unit::Code(host.Erase(Path("shared/BDAY.TXT"))), io_code::kAccessDenied);
  EXPECT_EQ(Names("shared"), (std::vector<std::string>{"BDAY.BAK", "BDAY.TXT"}));
  // The account's own file may still take another name there.
  EXPECT_EQ(unit::Code(host.Replace(Path("shared/BDAY.BAK"), Path("shared/BDAY.OLD"), kNoHandle)), 0);
}

TEST_P(HostContractTest, AFileTheAccountMayNotReadIsRefusedAtItsOpen) {
  Put("candles.cfg", "BDAY.TXT\r\n");
  if (!subject_->MakeUnreadable("candles.cfg")) GTEST_SKIP() << "this account reads any file";
  HostHandle handle = kNoHandle;
  EXPECT_EQ(host.Open(Path("candles.cfg"), HostOpenMode::kRead, &handle).code, io_code::kAccessDenied);
  EXPECT_EQ(handle, kNoHandle);
  HostEntry entry;
  ASSERT_EQ(host.Inspect(Path("candles.cfg"), &entry).code, 0);
  EXPECT_TRUE(entry.exists) << "it is there all the same";
}

// --- the standard streams ---------------------------------------------------

TEST_P(HostContractTest, StandardOutputTakesTheBytesAsTheyAre) {
  const std::string bytes("\r\nCreated bulletin file C:\\BBS\\BDAY.ANS.\r\n\x1A\xC4\0\n", 46);
  subject_->StartOutput();
  int code = WriteAll(host.StandardStream(HostStream::kOutput), bytes);
  std::string output = subject_->TakeOutput();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, bytes);
}

TEST_P(HostContractTest, KeysComeFromStandardInputUntilItEnds) {
  const struct {
    const char* what;
    InputKind kind;
    std::string bytes;
    std::vector<int> polls;  // what the polls give, one after the other
  } cases[] = {
      {"a pipe", InputKind::kPipe, "k\x1B", {'k', 0x1B, kKeyboardFinished, kKeyboardFinished}},
      {"the null device", InputKind::kNullDevice, "", {kKeyboardFinished, kKeyboardFinished}},
      {"a closed input", InputKind::kClosed, "", {kKeyboardFinished, kKeyboardFinished}},
  };
  for (const auto& c : cases) {
    if (!subject_->SetInput(c.kind, c.bytes)) GTEST_SKIP() << "no input of our own on this host";
    std::vector<int> polls;
    for (std::size_t i = 0; i < c.polls.size(); ++i) polls.push_back(host.KeyPoll());
    EXPECT_EQ(polls, c.polls) << c.what;
  }
}

#ifndef _WIN32
// The read-only attribute is the owner's write bit alone, not what the
// running user may do with the file: one without read permission for anyone
// but with the owner's write bit is writable.
TEST(PosixAttributeTest, ReadOnlyIsTheOwnersWriteBitAlone) {
  unit::TempDir dir;
  Host& host = SystemHost();
  const struct {
    mode_t mode;
    bool read_only;
  } cases[] = {{0200, false}, {0644, false}, {0444, true}, {0077, true}};
  for (const auto& c : cases) {
    dir.Write("bday.txt", "old bulletin");
    ASSERT_EQ(chmod(dir.Path("bday.txt").c_str(), c.mode), 0);
    HostEntry entry;
    EXPECT_EQ(host.Inspect(dir.Path("bday.txt"), &entry).code, 0) << std::oct << c.mode;
    EXPECT_TRUE(entry.exists);
    EXPECT_EQ(entry.read_only, c.read_only) << std::oct << c.mode;
    chmod(dir.Path("bday.txt").c_str(), 0644);
  }
}
#endif

}  // namespace
