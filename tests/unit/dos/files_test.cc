#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

class FilesTest : public unit::IoResultGuard {
 protected:
  // Every line of `bytes` read as a text file, up to `count` reads.
  std::vector<std::string> ReadLines(const std::string& bytes, int count) {
    dir_.Write("lines.txt", bytes);
    TextFile file;
    OpenTextForReading(file, dir_.Name("lines.txt"));
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.emplace_back(ReadTextLine(file).view());
    CloseTextFile(file);
    return lines;
  }

  unit::MemoryDir dir_;
};

// --- reading text lines ----------------------------------------------------

struct LinesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // the first reads; every further read is empty
};

TEST_F(FilesTest, ReadTextLineTable) {
  const std::string a127(127, 'a');
  const std::string x300(300, 'x');
  const LinesCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"lone LF is ordinary", "one\ntwo\r\nthree", {"one\ntwo", "three"}},
      {"LF before CR", "one\n\rtwo", {"one\n", "two"}},
      {"CR CR LF", "one\r\r\ntwo", {"one", "", "two"}},
      {"LF LF after CR", "one\r\n\ntwo", {"one", "\ntwo"}},
      {"empty lines", "\r\n\r\nthree\r\n", {"", "", "three"}},
      {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z after CR", "one\r\x1A\ntwo", {"one"}},
      {"Ctrl-Z first", "\x1Aone\r\n", {}},
      {"NUL is ordinary", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"CP437 bytes", "\xC4\xC4\x82\r\n", {"\xC4\xC4\x82"}},
      {"long line cut at 255", x300 + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"line of exactly 255", std::string(255, 'y') + "\r\nnext", {std::string(255, 'y'), "next"}},
      {"CR LF across the 128-byte buffer", a127 + "\r\nb", {a127, "b"}},
      {"CR at the end of a full buffer", std::string(128, 'c') + "\r\nd", {std::string(128, 'c'), "d"}},
      {"Ctrl-Z after CR across the buffer", a127 + "\r\x1A\nb", {a127}},
      {"empty file", "", {}},
  };
  for (const LinesCase& c : cases) {
    std::vector<std::string> expected = c.lines;
    expected.resize(c.lines.size() + 2);  // missing lines read as empty texts
    EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(expected.size())), expected) << c.what;
    EXPECT_EQ(TakeIoResult(), 0) << c.what << ": reading past the end is no failure";
  }
}

TEST_F(FilesTest, ReadOnlyFileCanBeReadAsText) {
  dir_.Write("cfg.txt", "line\r\n");
  dir_.MakeReadOnly("cfg.txt");
  TextFile file;
  OpenTextForReading(file, dir_.Name("cfg.txt"));
  EXPECT_EQ(ReadTextLine(file).view(), "line");
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, DirectoryCannotBeOpenedForReading) {
  dir_.MakeDir("sub");
  TextFile file;
  OpenTextForReading(file, dir_.Name("sub"));
  EXPECT_EQ(file.mode, TextFileMode::kClosed);
  // Reads after the failed open, as the configuration's are, give nothing
  // and leave the open's code.
  EXPECT_EQ(ReadTextLine(file).view(), "");
  EXPECT_EQ(TakeIoResult(), 5);
}

// --- writing text files -----------------------------------------------------

TEST_F(FilesTest, WritesGoToDiskOnlyWhenTheBufferIsFullOrTheFileIsClosed) {
  TextFile file;
  dir_.OpenForWriting(file, "out.txt");
  ASSERT_EQ(TakeIoResult(), 0);
  WriteTextLine(file, Text("short line"));
  EXPECT_EQ(dir_.Size("out.txt"), 0u) << "a line end must not flush";
  WriteText(file, unit::Repeat('a', 128 - 12 - 1));  // 127 bytes buffered
  EXPECT_EQ(dir_.Size("out.txt"), 0u);
  WriteText(file, Text("b"));  // the 128th byte fills the buffer
  EXPECT_EQ(dir_.Size("out.txt"), 128u);
  WriteText(file, Text("0123456789"));
  EXPECT_EQ(dir_.Size("out.txt"), 128u);
  WriteText(file, unit::Repeat('z', 255));  // 265 buffered bytes: two more blocks
  EXPECT_EQ(dir_.Size("out.txt"), 384u);
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("out.txt"), "short line\r\n" + std::string(115, 'a') + "b" + "0123456789" +
                                      std::string(255, 'z'));
}

TEST_F(FilesTest, AFailedWriteOfAFullBufferLeavesCode101) {
  unit::FaultSession faults;
  faults.FailWrites(dir_.Path("full.txt"));
  TextFile file;
  dir_.OpenForWriting(file, "full.txt");
  ASSERT_EQ(TakeIoResult(), 0);
  WriteText(file, unit::Repeat('f', 200));  // the full buffer goes out and fails
  EXPECT_EQ(TakeIoResult(), 101);
  CloseTextFile(file);
  TakeIoResult();
}

TEST_F(FilesTest, AFailedWriteAtTheCloseLeavesCode101) {
  unit::FaultSession faults;
  faults.FailWrites(dir_.Path("full.txt"));
  TextFile file;
  dir_.OpenForWriting(file, "full.txt");
  ASSERT_EQ(TakeIoResult(), 0);
  WriteTextLine(file, Text("fits in the buffer"));
  EXPECT_EQ(TakeIoResult(), 0);
  CloseTextFile(file);
  EXPECT_EQ(TakeIoResult(), 101);
  EXPECT_EQ(file.mode, TextFileMode::kClosed);
}

// --- record files ----------------------------------------------------------

std::string RecordBytes(std::size_t record_size, int count, std::size_t extra = 0) {
  std::string bytes;
  for (int r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < record_size; ++i) {
      bytes.push_back(static_cast<char>((r * 7 + static_cast<int>(i)) & 0xFF));
    }
  }
  bytes.append(extra, '\x55');
  return bytes;
}

TEST_F(FilesTest, RecordFileReadsWholeRecordsThenFailsShortOneWith100) {
  dir_.Write("users.dat", RecordBytes(256, 2, 128));
  RecordFile file;
  OpenRecordFile(file, dir_.Name("users.dat"), 256);
  ASSERT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(RecordFileLength(file), 640);
  EXPECT_EQ(RecordFilePosition(file), 0);
  std::string expected = RecordBytes(256, 2);
  for (int r = 0; r < 2; ++r) {
    const unsigned char* record = ReadRecord(file);
    ASSERT_NE(record, nullptr) << "record " << r;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 256), expected.substr(r * 256, 256));
    EXPECT_EQ(RecordFilePosition(file), (r + 1) * 256);
  }
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(ReadRecord(file), nullptr);
  EXPECT_EQ(TakeIoResult(), 100);
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, RecordsThatStraddleTheHostBlocksComeThroughWhole) {
  // 300 records of 1000 bytes: many of them span two blocks of the host reads.
  const int count = 300;
  std::string bytes = RecordBytes(1000, count);
  dir_.Write("users.dat", bytes);
  RecordFile file;
  OpenRecordFile(file, dir_.Name("users.dat"), 1000);
  ASSERT_EQ(TakeIoResult(), 0);
  int read = 0;
  while (RecordFilePosition(file) < RecordFileLength(file)) {
    const unsigned char* record = ReadRecord(file);
    ASSERT_NE(record, nullptr) << "record " << read;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(record), 1000), bytes.substr(read * 1000, 1000))
        << "record " << read;
    ++read;
  }
  EXPECT_EQ(read, count);
  EXPECT_EQ(TakeIoResult(), 0);
  CloseRecordFile(file);
}

TEST_F(FilesTest, RecordFileLengthFollowsTheFileAtTheEnd) {
  dir_.Write("users.dat", RecordBytes(256, 1));
  RecordFile file;
  OpenRecordFile(file, dir_.Name("users.dat"), 256);
  ASSERT_NE(ReadRecord(file), nullptr);
  EXPECT_EQ(RecordFileLength(file), 256);
  dir_.Write("users.dat", RecordBytes(256, 1) + std::string(256, 'g'));  // another program adds one
  EXPECT_EQ(RecordFileLength(file), 512);
  const unsigned char* record = ReadRecord(file);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[0], 'g');
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoResult(), 0);
}

TEST_F(FilesTest, RecordFileOpensReadOnlyFilesAndRefusesDirectories) {
  dir_.Write("users.dat", RecordBytes(256, 1));
  dir_.MakeReadOnly("users.dat");
  RecordFile file;
  OpenRecordFile(file, dir_.Name("USERS.DAT"), 256);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_NE(ReadRecord(file), nullptr);
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoResult(), 0);

  dir_.MakeDir("mwork");
  RecordFile directory;
  OpenRecordFile(directory, dir_.Name("mwork"), 256);
  EXPECT_EQ(TakeIoResult(), 5);
  RecordFile missing;
  OpenRecordFile(missing, dir_.Name("nodir\\users.dat"), 256);
  EXPECT_EQ(TakeIoResult(), 3);
}

// --- opening existing files ------------------------------------------------

TEST_F(FilesTest, OpeningForUpdateNeitherCreatesNorEmpties) {
  dir_.Write("bday.txt", "contents");
  HostHandle handle = OpenExistingFile(dir_.Name("bday.txt"), HostOpenMode::kReadWrite);
  ASSERT_NE(handle, kNoHandle);
  CloseHostHandle(handle);
  EXPECT_EQ(TakeIoResult(), 0);
  EXPECT_EQ(dir_.Read("bday.txt"), "contents");
  EXPECT_EQ(OpenExistingFile(dir_.Name("new.txt"), HostOpenMode::kReadWrite), kNoHandle);
  EXPECT_EQ(TakeIoResult(), 2);
  EXPECT_FALSE(dir_.Exists("new.txt"));
}

TEST_F(FilesTest, APathThroughAFileIsAPathNotFound) {
  dir_.Write("b.txt", "a file, not a directory");
  TextFile file;
  OpenTextForReading(file, dir_.Name("b.txt\\c"));
  EXPECT_EQ(TakeIoResult(), 3);
  EXPECT_EQ(dir_.Read("b.txt"), "a file, not a directory");
}

}  // namespace
