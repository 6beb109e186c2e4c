#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"
#include "dos/io_result.h"
#include "dos/session.h"
#include "host/host_wrapper.h"
#include "unit/unit_support.h"

namespace {

class DosPathTest : public ::testing::Test {
 protected:
  // Opens `name` for reading and returns its first line; the I/O result is
  // left in `code`.
  std::string FirstLine(const Text& name, int& code) {
    TextFile file;
    OpenTextForReading(file, name);
    Text line = ReadTextLine(file);
    // Only a file that did open is closed. After a failed open the read above runs all the same,
    // and the code of the open still has to be the one taken below.
    if (file.mode != TextFileMode::kClosed) CloseTextFile(file);
    code = TakeIoResult();
    return std::string(line.view());
  }

  unit::MemoryDir dir_;
};

TEST(CutDosNameTest, CutsAtNulAndTo79Characters) {
  EXPECT_EQ(CutDosName("bday.txt"), "bday.txt");
  // The explicit length of 13 keeps the NUL and "junk" in the view; a plain literal would end at
  // the NUL and test nothing.
  EXPECT_EQ(CutDosName(std::string_view("bday.txt\0junk", 13)), "bday.txt");
  std::string long_name(100, 'n');
  EXPECT_EQ(CutDosName(long_name), std::string(79, 'n'));
  EXPECT_EQ(CutDosName(std::string(79, 'm')), std::string(79, 'm'));
  // The NUL stands at index 90, behind the length limit, so the limit decides.
  EXPECT_EQ(CutDosName(std::string(90, 'a') + std::string("\0", 1)), std::string(79, 'a'));
}

TEST(SameDosNameTest, OnlyAsciiLettersIgnoreCase) {
  EXPECT_TRUE(SameDosName("USERS.DAT", "users.dat"));
  EXPECT_TRUE(SameDosName("MWork", "mwORK"));
  EXPECT_FALSE(SameDosName("users.dat", "users.da"));
  EXPECT_FALSE(SameDosName("caf\x82", "CAF\x90"));  // CP437 e-acute and E-acute differ
  // These two differ by 0x20, just as 'A' and 'a' do, so folding case by that bit alone would
  // wrongly match them.
  EXPECT_FALSE(SameDosName("a[", "A{"));           // '[' and '{' are not letters
  EXPECT_TRUE(SameDosName("", ""));
}

TEST_F(DosPathTest, ANameOpensTheEntryItMatchesOrGivesACode) {
  // Each case on a folder of its own: its directories, its files (host
  // paths inside it), and the DOS name asked for inside it.
  struct File {
    std::string path;
    std::string bytes;
  };
  const struct {
    const char* what;
    std::vector<std::string> directories;
    std::vector<File> files;
    std::string name;
    const char* first_line;
    int code;
  } cases[] = {
      {"backslash separates directories", {"mwork"}, {{"mwork/users.dat", "users\r\n"}},
       "mwork\\users.dat", "users", 0},
      {"each component in any letter case", {"MWORK"}, {{"MWORK/USERS.DAT", "upper\r\n"}},
       "mwork\\users.dat", "upper", 0},
      {"an exact entry wins over a case variant", {},
       {{"Bday.txt", "variant\r\n"}, {"bday.txt", "exact\r\n"}}, "bday.txt", "exact", 0},
      {"an exact variant wins over the entry", {},
       {{"Bday.txt", "variant\r\n"}, {"bday.txt", "exact\r\n"}}, "Bday.txt", "variant", 0},
      {"of several variants the first in byte order", {},
       {{"bDAY.TXT", "third\r\n"}, {"BDAY.txt", "first\r\n"}, {"Bday.TXT", "second\r\n"}},
       "bday.txt", "first", 0},
      {"a byte above 0x7F matched exactly", {}, {{"caf\x82.txt", "cafe\r\n"}}, "CAF\x82.TXT",
       "cafe", 0},
      {"a byte above 0x7F is no letter", {}, {{"caf\x82.txt", "cafe\r\n"}}, "CAF\x90.TXT", "", 2},
      {"cut at its first NUL", {}, {{"bday.txt", "nul\r\n"}},
       std::string("bday.txt\0.old", 13), "nul", 0},
      {"a missing directory", {}, {}, "nodir\\users.dat", "", 3},
      {"a missing file", {}, {}, "users.dat", "", 2},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    for (const std::string& directory : c.directories) dir.MakeDir(directory);
    for (const File& file : c.files) dir.Write(file.path, file.bytes);
    int code = -1;
    EXPECT_EQ(FirstLine(unit::Bytes(dir.path() + "\\" + c.name), code), c.first_line) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST_F(DosPathTest, NameIsCutTo79Characters) {
  // Fill what the folder's path leaves so that the file's name ends exactly
  // at the 79th character.
  std::string prefix = dir_.path() + "/";
  std::string stored = std::string(79 - prefix.size(), 'f');
  dir_.Write(stored, "cut\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(unit::Bytes(prefix + stored + "EXTRA.TXT"), code), "cut");
  EXPECT_EQ(code, 0);

  // A new file under the long name is made under its first 79 characters.
  HostPath made = ResolveDosName(prefix + std::string(79 - prefix.size(), 'g') + "MORE");
  EXPECT_EQ(made.path, dir_.Path(std::string(79 - prefix.size(), 'g')));
  EXPECT_FALSE(made.last_found);
}

TEST_F(DosPathTest, AMissingDirectoryAndAMissingFileAreToldApart) {
  HostPath missing_dir = ResolveDosName(dir_.Path("nodir/deeper/users.dat"));
  EXPECT_TRUE(missing_dir.directory_missing);
  EXPECT_FALSE(missing_dir.last_found);
  HostPath missing_file = ResolveDosName(dir_.Path("users.dat"));
  EXPECT_FALSE(missing_file.directory_missing);
  EXPECT_FALSE(missing_file.last_found);
}

TEST(ResolveDosNameTest, EmptyNameGivesEmptyPath) {
  HostPath path = ResolveDosName("");
  EXPECT_TRUE(path.path.empty());
  EXPECT_TRUE(ResolveDosName(std::string_view("\0abc", 4)).path.empty());
}

// "C:" is looked up as a directory of that name. Components that are not found keep the spelling
// given, with the separators turned into slashes. The test relies on the host having no such
// directory.
TEST(ResolveDosNameTest, ADriveLetterIsAnOrdinaryName) {
  HostPath path = ResolveDosName("C:\\BBS\\BDAY.TXT");
  EXPECT_EQ(path.path, "C:/BBS/BDAY.TXT");
  EXPECT_TRUE(path.directory_missing);
}

// A file system that finds a name in any letter case, as a vfat drive or an
// ext4 folder with casefold does; it lists the names as they were made.
class CaseInsensitiveHost final : public HostWrapper {
 public:
  using HostWrapper::HostWrapper;

  HostResult Inspect(const std::string& path, HostEntry* entry) override {
    return HostWrapper::Inspect(AsMade(path), entry);
  }
  HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return HostWrapper::ListDirectory(AsMade(path), names);
  }

 private:
  // `path` with each component that names an entry in another letter case
  // spelled as that entry was made.
  std::string AsMade(const std::string& path) {
    std::string made;
    std::size_t at = 0;
    while (at <= path.size()) {
      std::size_t slash = std::min(path.find('/', at), path.size());
      std::string component = path.substr(at, slash - at);
      std::vector<std::string> names;
      if (HostWrapper::ListDirectory(made, &names).code == 0) {
        for (const std::string& name : names) {
          if (SameDosName(name, component)) component = name;
        }
      }
      made += (made.empty() ? "" : "/") + component;
      at = slash + 1;
    }
    return made;
  }
};

TEST(SpelledOnDiskTest, ANameFoundInAnyCaseIsSpelledAsTheFolderListsIt) {
  const struct {
    const char* name;
    std::string disk_spelling;
  } cases[] = {
      {"board/bday.ans", "board/BDAY.ANS"},
      {"board/BDAY.ANS", "board/BDAY.ANS"},
      {"board/txt/Bday.Ans", "board/Txt/bday.ans"},
      {"BOARD/TXT/BDAY.ANS", "board/Txt/bday.ans"},
      {"board/new.ans", "board/new.ans"},  // not there: as given
  };
  unit::MemoryDir dir;
  dir.Write("BDAY.ANS", "last night");
  dir.MakeDir("Txt");
  dir.Write("Txt/bday.ans", "last night");
  CaseInsensitiveHost host(unit::TestHost());
  DosSession session(host);
  for (const auto& c : cases) {
    HostPath path = ResolveDosNameSpelledOnDisk(c.name);
    EXPECT_EQ(path.disk_spelling, c.disk_spelling) << c.name;
    EXPECT_FALSE(path.lookup_failed) << c.name;
  }
}

// The spelling on disk, and the host path so spelled, are those a second
// resolution of the spelled name would give: one resolution serves a step
// that goes on with the name as the disk spells it.
TEST_F(DosPathTest, SpelledOnDiskGivesTheHostPathOfTheDiskSpelling) {
  dir_.MakeDir("MWORK");
  dir_.Write("MWORK/USERS.DAT", "users\r\n");
  dir_.Write("MWORK/Bday.Txt", "bulletin\r\n");
  const struct {
    const char* name;           // after the folder's own path
    const char* disk_spelling;  // the same part, spelled on disk
    bool found;
  } cases[] = {
      {"\\mwork\\users.dat", "\\MWORK\\USERS.DAT", true},
      {"\\MWORK\\USERS.DAT", "\\MWORK\\USERS.DAT", true},
      {"/mwork/bday.TXT", "/MWORK/Bday.Txt", true},
      {"\\mwork\\none.dat", "\\MWORK\\none.dat", false},
      {"\\none\\users.dat", "\\none\\users.dat", false},
      {"\\mwork\\.\\users.dat", "\\MWORK\\.\\USERS.DAT", true},
  };
  for (const auto& c : cases) {
    const std::string name = dir_.path() + c.name;
    HostPath spelled = ResolveDosNameSpelledOnDisk(name);
    EXPECT_EQ(spelled.disk_spelling, dir_.path() + c.disk_spelling) << c.name;
    EXPECT_EQ(spelled.last_found, c.found) << c.name;
    EXPECT_EQ(spelled.path, ResolveDosName(name).path) << c.name;
    EXPECT_EQ(spelled.disk_path, ResolveDosName(spelled.disk_spelling).path) << c.name;
  }
}

}  // namespace
