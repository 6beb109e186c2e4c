#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"
#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

class DosPathTest : public unit::IoResultGuard {
 protected:
  // Opens `name` for reading and returns its first line; the I/O result is
  // left in `code`.
  std::string FirstLine(const Text& name, int& code) {
    TextFile file;
    OpenTextForReading(file, name);
    Text line = ReadTextLine(file);
    if (file.mode != TextFileMode::kClosed) CloseTextFile(file);
    code = TakeIoResult();
    return std::string(line.view());
  }

  unit::MemoryDir dir_;
};

TEST(CutDosNameTest, CutsAtNulAndTo79Characters) {
  EXPECT_EQ(CutDosName("bday.txt"), "bday.txt");
  EXPECT_EQ(CutDosName(std::string_view("bday.txt\0junk", 13)), "bday.txt");
  std::string long_name(100, 'n');
  EXPECT_EQ(CutDosName(long_name), std::string(79, 'n'));
  EXPECT_EQ(CutDosName(std::string(79, 'm')), std::string(79, 'm'));
  EXPECT_EQ(CutDosName(std::string(90, 'a') + std::string("\0", 1)), std::string(79, 'a'));
}

TEST(SameDosNameTest, OnlyAsciiLettersIgnoreCase) {
  EXPECT_TRUE(SameDosName("USERS.DAT", "users.dat"));
  EXPECT_TRUE(SameDosName("MWork", "mwORK"));
  EXPECT_FALSE(SameDosName("users.dat", "users.da"));
  EXPECT_FALSE(SameDosName("caf\x82", "CAF\x90"));  // CP437 e-acute and E-acute differ
  EXPECT_FALSE(SameDosName("a[", "A{"));           // '[' and '{' are not letters
  EXPECT_TRUE(SameDosName("", ""));
}

TEST_F(DosPathTest, BackslashSeparatesDirectories) {
  dir_.MakeDir("mwork");
  dir_.Write("mwork/users.dat", "users\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(unit::Bytes(dir_.path() + "\\mwork\\users.dat"), code), "users");
  EXPECT_EQ(code, 0);
}

TEST_F(DosPathTest, EachComponentIsFoundInAnyLetterCase) {
  dir_.MakeDir("MWORK");
  dir_.Write("MWORK/USERS.DAT", "upper\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(unit::Bytes(dir_.path() + "\\mwork\\users.dat"), code), "upper");
  EXPECT_EQ(code, 0);
}

TEST_F(DosPathTest, AnExactEntryWinsOverACaseVariant) {
  dir_.Write("Bday.txt", "variant\r\n");
  dir_.Write("bday.txt", "exact\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(dir_.Name("bday.txt"), code), "exact");
  EXPECT_EQ(FirstLine(dir_.Name("Bday.txt"), code), "variant");
}

TEST_F(DosPathTest, OfSeveralVariantsTheFirstInByteOrderIsUsed) {
  dir_.Write("bDAY.TXT", "third\r\n");
  dir_.Write("BDAY.txt", "first\r\n");
  dir_.Write("Bday.TXT", "second\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(dir_.Name("bday.txt"), code), "first");
  EXPECT_EQ(code, 0);
}

TEST_F(DosPathTest, BytesAbove0x7FMustMatchExactly) {
  dir_.Write("caf\x82.txt", "cafe\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(dir_.Name("CAF\x82.TXT"), code), "cafe");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FirstLine(dir_.Name("CAF\x90.TXT"), code), "");
  EXPECT_EQ(code, 2);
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

TEST_F(DosPathTest, NameIsCutAtItsFirstNul) {
  dir_.Write("bday.txt", "nul\r\n");
  int code = -1;
  EXPECT_EQ(FirstLine(unit::Bytes(dir_.Path("bday.txt") + std::string("\0.old", 5)), code), "nul");
  EXPECT_EQ(code, 0);
}

TEST_F(DosPathTest, MissingDirectoryGivesCode3AndMissingFileCode2) {
  int code = -1;
  FirstLine(dir_.Name("nodir\\users.dat"), code);
  EXPECT_EQ(code, 3);
  FirstLine(dir_.Name("users.dat"), code);
  EXPECT_EQ(code, 2);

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

TEST(ResolveDosNameTest, ADriveLetterIsAnOrdinaryName) {
  HostPath path = ResolveDosName("C:\\BBS\\BDAY.TXT");
  EXPECT_EQ(path.path, "C:/BBS/BDAY.TXT");
  EXPECT_TRUE(path.directory_missing);
}

}  // namespace
