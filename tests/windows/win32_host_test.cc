// The Windows host on its own, under wine or on Windows: every call on real
// files in a temporary directory and on real pipes, files and the null
// device as standard streams. Code page 437 is checked against the
// system's own conversion (MultiByteToWideChar), not against the host's
// table.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "unit/host_result_code.h"
#include "unit/real_host_support.h"

namespace {

namespace fs = std::filesystem;

// Inside this namespace the function hides the type of the same name, so a bare Host below is the
// call. The host keeps state between calls, such as the reason of the last failure, so the order
// of calls within a test matters.
Host& Host() { return SystemHost(); }

// The system's reading of a code-page-437 byte.
wchar_t SystemCp437(unsigned char byte) {
  char narrow = static_cast<char>(byte);
  wchar_t wide = 0;
  // MB_ERR_INVALID_CHARS makes a byte without a mapping fail instead of turning into a substitute
  // character. The 0 returned on failure cannot be mistaken for a result, because the caller
  // passes 0x80 to 0xFF and none of these is NUL.
  if (MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) != 1) return 0;
  return wide;
}

// Reads without the host, so that what the host wrote is checked by other code. A file that cannot
// be opened gives an empty string, so a match with non-empty content also shows that the file
// exists under that name.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so a test can open the file through the host
// straight away.
void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Creates `path` through the host with `bytes` in it; false when any call fails.
bool CreateThroughHost(const std::string& path, const std::string& bytes) {
  HostHandle handle = kNoHandle;
  if (Host().Open(path, HostOpenMode::kCreate, &handle).code != 0) return false;
  std::size_t written = 0;
  int code = unit::Code(Host().Write(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), &written));
  int closed = unit::Code(Host().Close(handle));
  return code == 0 && written == bytes.size() && closed == 0;
}

// Everything the host reads from `path`, or "<failed N>" with the DOS code.
std::string ReadThroughHost(const std::string& path) {
  HostHandle handle = kNoHandle;
  if (int code = Host().Open(path, HostOpenMode::kRead, &handle).code; code != 0) {
    return "<failed " + std::to_string(code) + ">";
  }
  std::string bytes;
  unsigned char buffer[7];  // small, so that reads end inside the file
  for (;;) {
    std::size_t got = 0;
    if (int code = unit::Code(Host().Read(handle, buffer, sizeof buffer, &got)); code != 0) {
      unit::Code(Host().Close(handle));
      return "<failed " + std::to_string(code) + ">";
    }
    if (got == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), got);
  }
  unit::Code(Host().Close(handle));
  return bytes;
}

std::vector<std::string> Listed(const std::string& path) {
  std::vector<std::string> names;
  EXPECT_EQ(unit::Code(Host().ListDirectory(path, &names)), 0) << path;
  std::sort(names.begin(), names.end());
  return names;
}

// --- Names ---------------------------------------------------------------------

TEST(Win32NamesTest, EveryByteAbove0x7FIsItsCodePage437CharacterOnDisk) {
  unit::TempDir dir;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    // A directory of its own for each: Windows names ignore letter case, so
    // "n\x87" (c cedilla) would be "n\x80" (C cedilla) again beside it.
    std::string directory = dir.Path(std::to_string(byte));
    // The directory is named by the byte's decimal number, 128 to 255, so its own name does not
    // depend on the conversion under test.
    fs::create_directory(directory);
    std::string name = "n";
    name.push_back(static_cast<char>(byte));
    // The file holds its own name as content, so the read at the end of the loop shows that the
    // name led back to this very file.
    ASSERT_TRUE(CreateThroughHost(directory + "/" + name, name)) << "byte " << byte;

    wchar_t expected = SystemCp437(static_cast<unsigned char>(byte));
    ASSERT_NE(expected, 0) << "byte " << byte;
    std::vector<std::wstring> on_disk;
    for (const auto& entry : fs::directory_iterator(directory)) {
      on_disk.push_back(entry.path().filename().wstring());
    }
    // Comparing the whole listing also proves that the host made exactly one entry. This checks
    // the way from byte to disk; the next two checks go back from disk to byte and open the file
    // by that byte again.
    EXPECT_EQ(on_disk, (std::vector<std::wstring>{std::wstring{L'n', expected}}))
        << "byte " << byte << " is not U+" << std::hex << static_cast<unsigned>(expected);
    EXPECT_EQ(Listed(directory), std::vector<std::string>{name}) << "byte " << byte;
    EXPECT_EQ(ReadThroughHost(directory + "/" + name), name) << "byte " << byte;
  }
}

TEST(Win32NamesTest, Byte0x82InAPathIsEAcute) {
  unit::TempDir dir;
  ASSERT_TRUE(CreateThroughHost(dir.Path("caf\x82.txt"), "menu"));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / L"caf\u00e9.txt"), "menu");
  // The directory is made with its wide name, outside the host. The host must therefore convert
  // the directory part of a path as well as the file name to find it.
  fs::create_directory(fs::path(dir.path()) / L"d\u00e9j\u00e0");
  ASSERT_TRUE(CreateThroughHost(dir.Path("d\x82j\x85/f.txt"), "in the directory"));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / L"d\u00e9j\u00e0" / L"f.txt"), "in the directory");
}

TEST(Win32NamesTest, ANameWithoutCodePage437CharactersIsLeftOutOfTheListing) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / L"plain.txt", "a");
  WriteWhole(fs::path(dir.path()) / L"\u00e9t\u00e9.txt", "b");      // é is 0x82
  WriteWhole(fs::path(dir.path()) / L"\u0100.txt", "c");             // Ā: not in code page 437
  WriteWhole(fs::path(dir.path()) / L"x\u4e2d\u6587.txt", "d");      // CJK
  fs::create_directory(fs::path(dir.path()) / L"sub");
  EXPECT_EQ(Listed(dir.path()), (std::vector<std::string>{"plain.txt", "sub", "\x82t\x82.txt"}));
  // An empty directory gives an empty list, so "." and ".." must not appear in it.
  EXPECT_EQ(Listed(dir.Path("sub")), std::vector<std::string>{});
}

TEST(Win32NamesTest, ListingAMissingDirectoryFailsWithPathNotFound) {
  unit::TempDir dir;
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(unit::Code(Host().ListDirectory(dir.Path("none"), &names)), 3);
  EXPECT_TRUE(names.empty());
}

// --- Entries -----------------------------------------------------------------

TEST(Win32InspectTest, TellsFilesDirectoriesAndTheReadOnlyAttribute) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "file.txt", "x");
  WriteWhole(fs::path(dir.path()) / "locked.txt", "x");
  ASSERT_TRUE(SetFileAttributesW((fs::path(dir.path()) / "locked.txt").c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  fs::create_directory(fs::path(dir.path()) / "sub");
  struct {
    std::string name;
    HostEntry expected;
  } cases[] = {
      {"file.txt", {true, false, false}},
      {"FILE.TXT", {true, false, false}},
      {"locked.txt", {true, false, true}},
      {"sub", {true, true, false}},
      {"missing.txt", {false, false, false}},
      {"missing/file.txt", {false, false, false}},
      {"file.txt/inside", {false, false, false}},
      {"no?such*name", {false, false, false}},  // a name Windows cannot hold
  };
  for (const auto& c : cases) {
    HostEntry entry{true, true, true};
    EXPECT_EQ(Host().Inspect(dir.Path(c.name), &entry).code, 0) << c.name;
    EXPECT_EQ(entry.exists, c.expected.exists) << c.name;
    EXPECT_EQ(entry.directory, c.expected.directory) << c.name;
    EXPECT_EQ(entry.read_only, c.expected.read_only) << c.name;
  }
}

TEST(Win32InspectTest, MayCreateOnlyInAnExistingDirectory) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "file.txt", "x");
  EXPECT_TRUE(Host().MayCreateIn(dir.path()));
  EXPECT_TRUE(Host().MayCreateIn(""));  // the working directory
  EXPECT_FALSE(Host().MayCreateIn(dir.Path("missing")));
  // Existing is not enough: a file cannot hold new entries.
  EXPECT_FALSE(Host().MayCreateIn(dir.Path("file.txt")));
}

// --- Files -------------------------------------------------------------------

TEST(Win32FilesTest, BytesGoOutAndComeBackExactly) {
  unit::TempDir dir;
  // Line ends, a Ctrl-Z, a NUL and high bytes: no text-mode translation.
  const std::string bytes("line\n\r\n\x1a\x00\xff\x82 end", 15);
  // The length of 15 is given because the NUL is the ninth byte, and a plain literal would end
  // before it. Of the two checks below, the first reads past the host and so tests the writing
  // alone; the second tests the host's reading.
  ASSERT_TRUE(CreateThroughHost(dir.Path("bytes.bin"), bytes));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "bytes.bin"), bytes);
  EXPECT_EQ(ReadThroughHost(dir.Path("bytes.bin")), bytes);
}

TEST(Win32FilesTest, CreateEmptiesAFileAndReadWriteKeepsIt) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "kept.txt", "kept");
  HostHandle handle = kNoHandle;
  ASSERT_EQ(Host().Open(dir.Path("kept.txt"), HostOpenMode::kReadWrite, &handle).code, 0);
  std::int64_t length = -1;
  EXPECT_EQ(unit::Code(Host().Length(handle, &length)), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(unit::Code(Host().Close(handle)), 0);
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "kept.txt"), "kept");

  ASSERT_EQ(Host().Open(dir.Path("kept.txt"), HostOpenMode::kCreate, &handle).code, 0);
  EXPECT_EQ(unit::Code(Host().Length(handle, &length)), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(unit::Code(Host().Close(handle)), 0);
}

TEST(Win32FilesTest, LengthIsTheWholeSixtyFourBitSize) {
  unit::TempDir dir;
  // Past the signed and the unsigned 32-bit range; the files are sparse.
  for (std::int64_t size : {std::int64_t{0}, std::int64_t{1}, (std::int64_t{1} << 31) + 5,
                            std::int64_t{3} << 30, (std::int64_t{1} << 32) + 256}) {
    fs::path path = fs::path(dir.path()) / "big.dat";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    HostHandle handle = kNoHandle;
    ASSERT_EQ(Host().Open(dir.Path("big.dat"), HostOpenMode::kRead, &handle).code, 0);
    std::int64_t length = -1;
    EXPECT_EQ(unit::Code(Host().Length(handle, &length)), 0);
    EXPECT_EQ(length, size);
    EXPECT_EQ(unit::Code(Host().Close(handle)), 0);
  }
}

TEST(Win32FilesTest, ReplaceTakesTheNameOfAFileAndLinkAddsASecondName) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "bday.txt", "bulletin");
  WriteWhole(fs::path(dir.path()) / "bday.bak", "backup");

  EXPECT_EQ(unit::Code(Host().Link(dir.Path("bday.txt"), dir.Path("BDAY.BAK"))), 5);
  EXPECT_EQ(unit::Code(Host().Link(dir.Path("bday.txt"), dir.Path("second.txt"))), 0);
  EXPECT_EQ(
      unit::Code(Host().Replace(dir.Path("second.txt"), dir.Path("bday.bak"), kNoHandle)), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bday.bak", "bday.txt"}));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "bday.bak"), "bulletin");
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "bday.txt"), "bulletin");
}

TEST(Win32FilesTest, ANewFileIsHeldUntilItsLastHandleClosesAndTakesItsNameThroughIt) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "bday.txt", "previous");
  WriteWhole(fs::path(dir.path()) / "left.new", "left by a killed run");
  const std::string made = dir.Path("bday.new");

  // Made only where nothing stands; held against removal meanwhile
  HostHandle writer = kNoHandle, hold = kNoHandle;
  EXPECT_EQ(Host().Open(dir.Path("bday.txt"), HostOpenMode::kCreateNew, &writer).code, 5);
  ASSERT_EQ(Host().Open(made, HostOpenMode::kCreateNew, &writer).code, 0);
  std::size_t written = 0;
  ASSERT_EQ(
      unit::Code(Host().Write(writer, reinterpret_cast<const unsigned char*>("new"), 3, &written)),
      0);
  EXPECT_EQ(unit::Code(Host().Sync(writer)), 0);
  EXPECT_EQ(unit::Code(Host().RemoveStale(made)), kHostHeld);
  ASSERT_EQ(unit::Code(Host().Duplicate(writer, &hold)), 0);
  EXPECT_EQ(unit::Code(Host().Close(writer)), 0);
  EXPECT_EQ(unit::Code(Host().RemoveStale(made)), kHostHeld) << "held by the second handle";

  // What nobody holds goes; a directory and a missing name are no stale file
  EXPECT_EQ(unit::Code(Host().RemoveStale(dir.Path("left.new"))), 0);
  EXPECT_EQ(unit::Code(Host().RemoveStale(dir.Path("none.new"))), 0);
  fs::create_directory(fs::path(dir.path()) / "sub");
  EXPECT_EQ(unit::Code(Host().RemoveStale(dir.Path("sub"))), 5);

  // The held file takes the bulletin's name through its handle
  EXPECT_EQ(unit::Code(Host().Replace(made, dir.Path("bday.txt"), hold)), 0);
  EXPECT_EQ(unit::Code(Host().SyncDirectory(dir.path())), 0);
  EXPECT_EQ(unit::Code(Host().Close(hold)), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bday.txt", "sub"}));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "bday.txt"), "new");

  // A new file given up is erased through its handle
  ASSERT_EQ(Host().Open(made, HostOpenMode::kCreateNew, &writer).code, 0);
  ASSERT_EQ(unit::Code(Host().Duplicate(writer, &hold)), 0);
  EXPECT_EQ(unit::Code(Host().Close(writer)), 0);
  EXPECT_EQ(unit::Code(Host().Discard(hold, made)), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bday.txt", "sub"}));
}

// Another run that has just given its new bulletin the bulletin's name and
// not yet closed its hold: made, held and renamed as a run does. Its handle
// is closed by Release, or at the end.
class AnotherRunsBulletin {
 public:
  explicit AnotherRunsBulletin(const unit::TempDir& dir) {
    const std::string made = dir.Path("bday.txt.other");
    HostHandle writer = kNoHandle;
    EXPECT_EQ(Host().Open(made, HostOpenMode::kCreateNew, &writer).code, 0);
    std::size_t written = 0;
    EXPECT_EQ(unit::Code(Host().Write(writer, reinterpret_cast<const unsigned char*>("theirs"), 6,
                                      &written)),
              0);
    EXPECT_EQ(unit::Code(Host().Duplicate(writer, &hold_)), 0);
    EXPECT_EQ(unit::Code(Host().Close(writer)), 0);
    EXPECT_EQ(unit::Code(Host().Replace(made, dir.Path("bday.txt"), hold_)), 0);
  }
  ~AnotherRunsBulletin() {
    if (releaser_.joinable()) releaser_.join();
    if (hold_ != kNoHandle) unit::Code(Host().Close(hold_));
  }

  // Closes the hold from another thread after `delay_ms`.
  void ReleaseAfter(int delay_ms) {
    releaser_ = std::thread([this, delay_ms] {
      Sleep(static_cast<DWORD>(delay_ms));
      unit::Code(Host().Close(hold_));
      hold_ = kNoHandle;
      released_.store(true);
    });
  }
  bool Released() const { return released_.load(); }

 private:
  HostHandle hold_ = kNoHandle;
  std::thread releaser_;
  std::atomic<bool> released_{false};
};

// A run's steps on a bulletin that the run before it still holds for a
// moment: each waits for the hold to end instead of failing with a sharing
// violation (which would fail the run and could leave a second name that
// cannot be erased).
TEST(Win32SharingTest, RenamesErasesAndLinksWaitForAnotherRunToLetGoOfItsBulletin) {
  enum class Step { kLink, kReplaceSecondName, kReplaceThroughHold, kErase };
  const struct {
    const char* what;
    Step step;
    std::vector<std::string> names_after;
  } cases[] = {
      {"a second name for it", Step::kLink, {"bday.bak", "bday.txt", "bday.txt.old"}},
      {"its second name over the backup", Step::kReplaceSecondName, {"bday.bak", "bday.txt"}},
      {"a held file over it", Step::kReplaceThroughHold, {"bday.bak", "bday.txt"}},
      {"erasing it", Step::kErase, {"bday.bak"}},
  };
  for (const auto& c : cases) {
    unit::TempDir dir;
    WriteWhole(fs::path(dir.path()) / "bday.bak", "older");
    AnotherRunsBulletin other(dir);
    // The second name is made as the run makes it, before the hold ends.
    if (c.step == Step::kReplaceSecondName) {
      ASSERT_TRUE(CreateHardLinkW(unit::FsPath(dir.Path("bday.txt.old")).c_str(),
                                  unit::FsPath(dir.Path("bday.txt")).c_str(), nullptr));
    }
    HostHandle own = kNoHandle;
    if (c.step == Step::kReplaceThroughHold) {
      ASSERT_EQ(Host().Open(dir.Path("bday.txt.new"), HostOpenMode::kCreateNew, &own).code, 0);
    }
    other.ReleaseAfter(300);
    HostResult result{-100, "not made"};
    switch (c.step) {
      case Step::kLink:
        result = Host().Link(dir.Path("bday.txt"), dir.Path("bday.txt.old"));
        break;
      case Step::kReplaceSecondName:
        result = Host().Replace(dir.Path("bday.txt.old"), dir.Path("bday.bak"), kNoHandle);
        break;
      case Step::kReplaceThroughHold:
        result = Host().Replace(dir.Path("bday.txt.new"), dir.Path("bday.txt"), own);
        break;
      case Step::kErase:
        result = Host().Erase(dir.Path("bday.txt"));
        break;
    }
    EXPECT_EQ(result.code, 0) << c.what << ": " << result.why;
    EXPECT_TRUE(other.Released()) << c.what << ": done while the other run held the file";
    if (own != kNoHandle) {
      EXPECT_EQ(unit::Code(Host().Close(own)), 0);
    }
    EXPECT_EQ(dir.Names(), c.names_after) << c.what;
  }
}

// A file that another program keeps open past the wait: the rename fails
// with Windows' reason and changes nothing, and no second name is made that
// could not be erased again.
TEST(Win32SharingTest, AFileKeptOpenFailsTheRenameAndGetsNoSecondName) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "bday.bak", "older");
  AnotherRunsBulletin other(dir);

  const char* const kInUse =
      "The process cannot access the file because it is being used by another process.";
  HostResult replaced = Host().Replace(dir.Path("bday.txt"), dir.Path("bday.bak"), kNoHandle);
  EXPECT_EQ(replaced.code, 5);
  EXPECT_EQ(replaced.why, kInUse);
  HostResult linked = Host().Link(dir.Path("bday.txt"), dir.Path("bday.txt.old"));
  EXPECT_EQ(linked.code, kHostHeld);
  EXPECT_EQ(linked.why, kInUse);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bday.bak", "bday.txt"}));
  EXPECT_EQ(ReadWhole(fs::path(dir.path()) / "bday.bak"), "older");
}

// A failure's reason in Windows' words, for the line a run writes on
// standard error, and the path named in full as Windows names it.
TEST(Win32ReasonTest, AFailureIsToldInWindowsWordsWithTheFullPath) {
  unit::TempDir dir;
  fs::create_directory(fs::path(dir.path()) / "sub");
  const char* const kNoFile = "The system cannot find the file specified.";
  const char* const kNoPath = "The system cannot find the path specified.";
  HostHandle handle = kNoHandle;
  // Each call gives its own reason with its code.
  const struct {
    const char* what;
    HostResult result;
    int code;
    const char* why;
  } calls[] = {
      {"open a missing file", Host().Open(dir.Path("none.txt"), HostOpenMode::kRead, &handle), 2,
       kNoFile},
      {"open in a missing folder",
       Host().Open(dir.Path("none/x.txt"), HostOpenMode::kRead, &handle), 3, kNoPath},
      {"open a folder", Host().Open(dir.Path("sub"), HostOpenMode::kRead, &handle), 5,
       "Access is denied."},
      {"erase a missing file", Host().Erase(dir.Path("none.txt")), 2, kNoFile},
      {"erase a folder left at a temporary name", Host().RemoveStale(dir.Path("sub")), 5,
       "Access is denied."},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(c.result.code, c.code) << c.what;
    EXPECT_EQ(c.result.why, c.why) << c.what;
  }
  // What the DOS rules find themselves, in the same words.
  EXPECT_EQ(Host().ReasonText(HostReason::kNotFound), kNoFile);
  EXPECT_EQ(Host().ReasonText(HostReason::kPathNotFound), kNoPath);
  EXPECT_EQ(Host().ReasonText(HostReason::kReadOnly), "The file's read-only attribute is set.");

  // A relative path is named from the working directory, with backslashes.
  std::string working = fs::current_path().string();
  EXPECT_EQ(Host().FullPath("bbs/mwork/users.dat"), working + "\\bbs\\mwork\\users.dat");
  EXPECT_EQ(Host().FullPath(""), working);
  std::string full = Host().FullPath(dir.Path("sub/BDAY.TXT"));
  EXPECT_TRUE(full.ends_with("\\sub\\BDAY.TXT")) << full;
  EXPECT_EQ(full.find('/'), std::string::npos) << full;
}

TEST(Win32FilesTest, FailuresGiveTheirDosCodes) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "file.txt", "x");
  WriteWhole(fs::path(dir.path()) / "other.txt", "y");
  WriteWhole(fs::path(dir.path()) / "locked.txt", "z");
  ASSERT_TRUE(SetFileAttributesW((fs::path(dir.path()) / "locked.txt").c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  fs::create_directory(fs::path(dir.path()) / "sub");
  HostHandle handle = kNoHandle;
  // (Opening a read-only file for writing is refused above the host, by its
  // attribute: under wine a process of root may open it.)
  struct {
    const char* what;
    int code;
    int expected;
  } cases[] = {
      {"open a missing file", Host().Open(dir.Path("none.txt"), HostOpenMode::kRead, &handle).code, 2},
      {"open in a missing directory",
       Host().Open(dir.Path("none/x.txt"), HostOpenMode::kRead, &handle).code, 3},
      {"create in a missing directory",
       Host().Open(dir.Path("none/x.txt"), HostOpenMode::kCreate, &handle).code, 3},
      {"open a directory", Host().Open(dir.Path("sub"), HostOpenMode::kRead, &handle).code, 5},
      {"erase a missing file", unit::Code(Host().Erase(dir.Path("none.txt"))), 2},
      {"erase in a missing directory", unit::Code(Host().Erase(dir.Path("none/x.txt"))), 3},
      {"erase a read-only file", unit::Code(Host().Erase(dir.Path("locked.txt"))), 5},
      {"rename a missing file",
       unit::Code(Host().Replace(dir.Path("none.txt"), dir.Path("n.txt"), kNoHandle)), 2},
      {"rename onto a directory",
       unit::Code(Host().Replace(dir.Path("file.txt"), dir.Path("sub"), kNoHandle)),
       5},
      {"link onto a file", unit::Code(Host().Link(dir.Path("file.txt"), dir.Path("other.txt"))), 5},
      {"make a new file over a file",
       Host().Open(dir.Path("other.txt"), HostOpenMode::kCreateNew, &handle).code, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"file.txt", "locked.txt", "other.txt", "sub"}));
}

TEST(Win32FilesTest, ReadingAtTheEndGivesNothingAndNoFailure) {
  unit::TempDir dir;
  WriteWhole(fs::path(dir.path()) / "one.txt", "1");
  HostHandle handle = kNoHandle;
  ASSERT_EQ(Host().Open(dir.Path("one.txt"), HostOpenMode::kRead, &handle).code, 0);
  unsigned char buffer[4];
  std::size_t got = 99;
  EXPECT_EQ(unit::Code(Host().Read(handle, buffer, sizeof buffer, &got)), 0);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(unit::Code(Host().Read(handle, buffer, sizeof buffer, &got)), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(unit::Code(Host().Close(handle)), 0);
}

// --- Standard streams ------------------------------------------------------------

// Puts the three standard handles back as they were when the test ends.
class StandardHandles {
 public:
  // The standard handles belong to the whole process, so one left pointing at a closed pipe would
  // reach the next test. The class only remembers the handles and does not close them.
  StandardHandles()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        error_(GetStdHandle(STD_ERROR_HANDLE)) {}
  ~StandardHandles() {
    SetStdHandle(STD_INPUT_HANDLE, input_);
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_ERROR_HANDLE, error_);
  }
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;

 private:
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
};

// Owns both ends of an anonymous pipe. A null member means that end is closed, so a test may close
// an end early and the destructor will not close it again.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  Pipe() { CreatePipe(&read, &write, nullptr, 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() {
    if (read != nullptr) CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write != nullptr) CloseHandle(write);
    write = nullptr;
  }
  // Meant for a few bytes: a write larger than the pipe's free space would wait for a reader,
  // which may be the same thread.
  void Send(const std::string& bytes) {
    DWORD written = 0;
    WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  std::string Drain() {
    // The write end has to go first. While a writer is open, ReadFile waits on an empty pipe; once
    // it is closed, ReadFile returns the bytes left and then fails, which ends the loop.
    CloseWrite();
    std::string bytes;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
  }
};

// The caller closes the handle. A handle opened for reading is at its end at once; one opened for
// writing accepts bytes and drops them.
HANDLE OpenNul(DWORD access) {
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// A file holding `bytes`, open for reading at its start.
HANDLE FileWith(const unit::TempDir& dir, const std::string& bytes) {
  // The name is fixed, so a second call with the same directory replaces the first file.
  // FILE_SHARE_DELETE allows the file to be deleted while the handle is open.
  fs::path path = fs::path(dir.path()) / "stdin.txt";
  WriteWhole(path, bytes);
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

TEST(Win32StreamsTest, PipesFilesAndTheNullDeviceAreNoTerminal) {
  StandardHandles saved;
  unit::TempDir dir;
  Pipe pipe;
  HANDLE file = FileWith(dir, "x");
  // The null device is the hard case: Windows gives it the same file type as a console,
  // FILE_TYPE_CHAR, so the type alone does not make a terminal.
  HANDLE nul_in = OpenNul(GENERIC_READ);
  HANDLE nul_out = OpenNul(GENERIC_WRITE);
  struct {
    const char* what;
    HANDLE input;
    HANDLE output;
  } cases[] = {
      {"pipe", pipe.read, pipe.write},
      {"file", file, file},
      {"null device", nul_in, nul_out},
      {"no handle", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SetStdHandle(STD_INPUT_HANDLE, c.input);
    SetStdHandle(STD_OUTPUT_HANDLE, c.output);
    EXPECT_FALSE(Host().KeyboardIsTerminal()) << c.what;
    EXPECT_FALSE(Host().OutputIsTerminal()) << c.what;
  }
  CloseHandle(file);
  CloseHandle(nul_in);
  CloseHandle(nul_out);
}

TEST(Win32StreamsTest, StandardOutputGetsTheBytesAsTheyAre) {
  StandardHandles saved;
  Pipe pipe;
  SetStdHandle(STD_OUTPUT_HANDLE, pipe.write);
  Host().ConsoleStart();
  // Off a console the cursor sequence is not translated either.
  const std::string bytes = "Processing\x1b[25G12\r\nline\n\x1a\x82";
  HostHandle output = Host().StandardStream(HostStream::kOutput);
  EXPECT_EQ(output, reinterpret_cast<HostHandle>(pipe.write));
  std::size_t written = 0;
  EXPECT_EQ(unit::Code(Host().Write(output, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), &written)),
            0);
  EXPECT_EQ(written, bytes.size());
  Host().ConsoleRestore();
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_EQ(pipe.Drain(), bytes);
}

TEST(Win32StreamsTest, WritingToAPipeNobodyReadsIsAWriteFault) {
  Pipe pipe;
  pipe.CloseRead();
  std::size_t written = 0;
  const unsigned char byte = 'x';
  EXPECT_EQ(
      unit::Code(Host().Write(reinterpret_cast<HostHandle>(pipe.write), &byte, 1, &written)),
      101);
  EXPECT_EQ(written, 0u);
}

TEST(Win32StreamsTest, MissingInputAndErrorAreOpenedOnTheNullDevice) {
  StandardHandles saved;
  Pipe output;
  // The two ways a handle can be missing are both covered: null for input and INVALID_HANDLE_VALUE
  // for error.
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, output.write);
  SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  Host().PrepareStandardStreams();

  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(input), static_cast<DWORD>(FILE_TYPE_CHAR));
  char byte;
  DWORD count = 99;
  // At the end of the null device a read succeeds with a count of 0, so both the result and the
  // count are checked.
  EXPECT_TRUE(ReadFile(input, &byte, 1, &count, nullptr));
  EXPECT_EQ(count, 0u);  // the null device is at its end
  EXPECT_TRUE(WriteFile(error, "lost", 4, &count, nullptr));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), output.write);  // left alone
  // These two were opened by PrepareStandardStreams, so the test closes them before `saved` puts
  // the earlier handles back.
  CloseHandle(input);
  CloseHandle(error);
}

// --- The keyboard -----------------------------------------------------------------

// Runs key_poll and key_read with `input` as standard input.
class KeyboardTest : public ::testing::Test {
 protected:
  void Use(HANDLE input) {
    // The input is set before ConsoleStart so that the host starts on this handle and not on the
    // one from before.
    SetStdHandle(STD_INPUT_HANDLE, input);
    Host().ConsoleStart();
  }
  // Runs even when an assertion ends the test early. `saved_` is destroyed later, so the console
  // is restored before the standard handles are.
  void TearDown() override { Host().ConsoleRestore(); }

  StandardHandles saved_;
};

TEST_F(KeyboardTest, APipeGivesItsBytesThenNoKeyUntilItEnds) {
  Pipe pipe;
  pipe.Send("ab");
  Use(pipe.read);
  EXPECT_FALSE(Host().KeyboardIsTerminal());
  EXPECT_EQ(Host().KeyPoll(), 'a');
  EXPECT_EQ(Host().KeyPoll(), 'b');
  EXPECT_EQ(Host().KeyPoll(), kNoKey);  // the writer may still send one
  pipe.Send("\x82");
  EXPECT_EQ(Host().KeyPoll(), 0x82);
  pipe.CloseWrite();
  EXPECT_EQ(Host().KeyPoll(), kKeyboardFinished);
}

TEST_F(KeyboardTest, AFileGivesOneByteAtATimeThenItsEnd) {
  unit::TempDir dir;
  HANDLE file = FileWith(dir, "xyz");
  Use(file);
  EXPECT_EQ(Host().KeyPoll(), 'x');
  EXPECT_EQ(Host().KeyPoll(), 'y');
  EXPECT_EQ(Host().KeyPoll(), 'z');
  EXPECT_EQ(Host().KeyPoll(), kKeyboardFinished);
  EXPECT_EQ(Host().KeyPoll(), kKeyboardFinished);
  Host().ConsoleRestore();
  CloseHandle(file);
}

TEST_F(KeyboardTest, TheNullDeviceAndNoInputAreNeverAKey) {
  HANDLE nul = OpenNul(GENERIC_READ);
  for (HANDLE input : {nul, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    Use(input);
    EXPECT_FALSE(Host().KeyboardIsTerminal());
    EXPECT_EQ(Host().KeyPoll(), kKeyboardFinished);
    EXPECT_EQ(Host().KeyPoll(), kKeyboardFinished);
    Host().DiscardTypedInput();  // nothing to drop, and no failure
    Host().ConsoleRestore();
  }
  CloseHandle(nul);
}

TEST_F(KeyboardTest, NoRequestIsPendingAfterTheStart) {
  Pipe pipe;
  Use(pipe.read);
  // Starting the console must not itself look like a request to stop.
  StopRequest request = Host().TakeStopRequest();
  EXPECT_EQ(request.kind, StopKind::kNone);
}

// --- Stop requests ------------------------------------------------------------

// A Ctrl-C as Windows delivers it: a new thread of this process runs the
// system's control routine, which calls the control handlers. The thread,
// or nullptr when the routine cannot be found.
HANDLE DeliverCtrlC() {
  using Routine = DWORD(WINAPI*)(LPVOID);
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  auto routine = kernelbase == nullptr
                     ? nullptr
                     : reinterpret_cast<Routine>(
                           reinterpret_cast<void*>(GetProcAddress(kernelbase, "CtrlRoutine")));
  if (routine == nullptr) return nullptr;
  return CreateThread(nullptr, 0, routine, reinterpret_cast<LPVOID>(CTRL_C_EVENT), 0, nullptr);
}

// The control handler runs on a thread of its own, and a request cancels
// the run's blocking calls: once the run has taken the request, its own
// end (the mark, the code page given back, the clean-up) must run whole.
// Each round the run takes the request the moment it sees it and then
// waits on a pipe whose byte comes a little later.
TEST_F(KeyboardTest, ACtrlCCutsShortNoCallMadeAfterTheRunTookIt) {
  Pipe keyboard;
  Pipe data;
  for (int round = 0; round < 300; ++round) {
    Use(keyboard.read);
    HANDLE handler = DeliverCtrlC();
    if (handler == nullptr) GTEST_SKIP() << "no CtrlRoutine in kernelbase.dll";
    const ULONGLONG start = GetTickCount64();
    while (Host().StopRequestFlag()->load() == 0 && GetTickCount64() - start < 30000) {
    }
    StopRequest request = Host().TakeStopRequest();
    std::thread writer([&data] {
      Sleep(2);
      data.Send("k");
    });
    char byte = 0;
    DWORD got = 0;
    BOOL read = ReadFile(data.read, &byte, 1, &got, nullptr);
    DWORD error = read ? 0 : GetLastError();
    writer.join();
    DWORD handled = WaitForSingleObject(handler, 30000);
    CloseHandle(handler);
    const std::string what = "round " + std::to_string(round);
    EXPECT_EQ(handled, WAIT_OBJECT_0) << what << ": the control routine did not end";
    EXPECT_EQ(request.kind, StopKind::kBreak) << what;
    EXPECT_TRUE(read) << what << ": the read after the take failed with " << error;
    if (!read) ReadFile(data.read, &byte, 1, &got, nullptr);  // the byte the writer sent
    EXPECT_EQ(byte, 'k') << what;
    Host().ConsoleRestore();
    if (HasFailure()) break;
  }
}

// --- Clock --------------------------------------------------------------------------

// The weekday of a Gregorian date, 0 = Sunday (Sakamoto's method).
int WeekdayOf(int year, int month, int day) {
  static const int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the year before, which puts the leap day last. For 29
  // February 2024 the year becomes 2023, and 2023 + 505 - 20 + 5 + 3 + 29 = 2545, which leaves 4
  // when divided by 7: a Thursday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

TEST(Win32ClockTest, TodayIsTheLocalDateWithItsWeekday) {
  SYSTEMTIME before;
  SYSTEMTIME after;
  ClockReading reading{};
  // Read again should the date change between the readings.
  for (int attempt = 0; attempt < 3; ++attempt) {
    GetLocalTime(&before);
    reading = Host().ReadClock();
    GetLocalTime(&after);
    // With the same day before and after, the host's reading between them belongs to that day too.
    // Midnight can spoil one attempt, and the next then falls wholly in the new day.
    if (before.wDay == after.wDay) break;
  }
  EXPECT_EQ(reading.year, after.wYear);
  EXPECT_EQ(reading.month, after.wMonth);
  EXPECT_EQ(reading.day, after.wDay);
  // The weekday is worked out from the date, so it is checked without relying on the system's own
  // weekday field.
  EXPECT_EQ(reading.weekday, WeekdayOf(reading.year, reading.month, reading.day));
}

TEST(Win32ClockTest, MonotonicClockCountsNanoseconds) {
  std::int64_t start = Host().MonotonicNs();
  ULONGLONG start_ms = GetTickCount64();
  Sleep(60);
  std::int64_t end = Host().MonotonicNs();
  ULONGLONG elapsed_ms = GetTickCount64() - start_ms;
  // The bound is below the 60 ms slept, to allow for coarse timers. A clock that counted
  // microseconds would give about 60,000 and fail.
  EXPECT_GE(end - start, 40'000'000);  // the time slept, in nanoseconds
  // Within 100 ms of what the tick count saw, however busy the machine.
  EXPECT_LE(end - start, static_cast<std::int64_t>(elapsed_ms + 100) * 1'000'000);
  EXPECT_LE(start, Host().MonotonicNs());
}

}  // namespace
