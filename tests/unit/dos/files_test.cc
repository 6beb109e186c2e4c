#include "dos/dos_files.h"
#include "dos/record_file.h"
#include "dos/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  // Every line of `bytes` read as a text file, up to `count` reads.
  std::vector<std::string> ReadLines(const std::string& bytes, int count) {
    // Each call overwrites the same file, so one test can run many cases. The I/O result is not
    // taken here; that is left to the caller.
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
  // Printed when a case fails, to tell which row it was.
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // the first reads; every further read is empty
};

// A line ends at CR, and one LF directly after it is swallowed; an LF anywhere else is data. Thus
// "one\r\r\ntwo" gives "one", an empty line and "two". Ctrl-Z ends the file even where that LF
// could stand. A line longer than 255 characters loses its tail, and the next read starts at the
// following line. The rows with 127 and 128 characters put the CR and the byte after it on either
// side of a buffer refill.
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
    // Two reads more than there are lines: a case with two lines is read four times, and the last
    // two reads must give empty texts.
    expected.resize(c.lines.size() + 2);  // missing lines read as empty texts
    EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(expected.size())), expected) << c.what;
    EXPECT_EQ(TakeIoResult(), 0) << c.what << ": reading past the end is no failure";
  }
}

TEST_F(FilesTest, AReadAfterAFailedOpenGivesNothingAndLeavesTheOpensCode) {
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

// A file opened with a buffer of its own size goes to disk at that size; a
// size below the usual buffer's is no smaller buffer. Opened again, a file
// gets the buffer its new open asks for.
TEST_F(FilesTest, AFileOpenedWithABufferSizeGoesToDiskAtThatSize) {
  const struct {
    std::size_t asked;
    std::size_t flushes_at;
  } cases[] = {
      {kTextBufferBytes, kTextBufferBytes},
      {kAsideTextBufferBytes, kAsideTextBufferBytes},
      {16, kTextBufferBytes},
      {1000, 1000},
  };
  TextFile file;  // one file for all: a later open must not keep an earlier buffer
  for (const auto& c : cases) {
    dir_.Write("out.txt", "");
    OpenTextForWriting(file, OpenExistingFile(dir_.Name("out.txt"), HostOpenMode::kReadWrite),
                       c.asked);
    ASSERT_EQ(TakeIoResult(), 0) << c.asked;
    const std::string first(c.flushes_at - 1, 'a');
    for (std::size_t at = 0; at < first.size(); at += 200) {
      WriteText(file, Text(std::string_view(first.substr(at, 200))));
    }
    EXPECT_EQ(dir_.Size("out.txt"), 0u) << c.asked;
    WriteText(file, Text("b"));  // fills the buffer
    EXPECT_EQ(dir_.Size("out.txt"), c.flushes_at) << c.asked;
    WriteTextLine(file, Text("end"));
    EXPECT_EQ(dir_.Size("out.txt"), c.flushes_at) << c.asked;
    CloseTextFile(file);
    EXPECT_EQ(TakeIoResult(), 0) << c.asked;
    EXPECT_EQ(dir_.Read("out.txt"), first + "b" + "end\r\n") << c.asked;
  }
}

TEST_F(FilesTest, AFailedWriteLeavesCode101WhereTheBytesGoOut) {
  const struct {
    const char* what;
    Text text;
    bool as_line;     // written with its line end
    int after_write;  // the code the write leaves
    int after_close;  // and the close, once that is taken; -1: not looked at
  } cases[] = {
      {"a full buffer goes out at the write", unit::Repeat('f', 200), false, 101, -1},
      {"a line that fits in the buffer goes out at the close", Text("fits in the buffer"), true, 0,
       101},
  };
  for (const auto& c : cases) {
    unit::FaultSession faults;
    faults.FailWrites(dir_.Path("full.txt"));
    TextFile file;
    dir_.OpenForWriting(file, "full.txt");
    ASSERT_EQ(TakeIoResult(), 0) << c.what;
    if (c.as_line) {
      WriteTextLine(file, c.text);
    } else {
      WriteText(file, c.text);
    }
    EXPECT_EQ(TakeIoResult(), c.after_write) << c.what;
    CloseTextFile(file);
    const int after_close = TakeIoResult();
    if (c.after_close != -1) {
      EXPECT_EQ(after_close, c.after_close) << c.what;
    }
    EXPECT_EQ(file.mode, TextFileMode::kClosed) << c.what;
  }
}

// --- record files ----------------------------------------------------------

std::string RecordBytes(std::size_t record_size, int count, std::size_t extra = 0) {
  std::string bytes;
  for (int r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < record_size; ++i) {
      // Each record starts 7 higher than the one before: record 0 begins 0, 1, 2 and record 1
      // begins 7, 8, 9. A read at a wrong offset or of the neighbouring record therefore does not
      // compare equal.
      bytes.push_back(static_cast<char>((r * 7 + static_cast<int>(i)) & 0xFF));
    }
  }
  // The extra bytes stand for an incomplete record at the end.
  bytes.append(extra, '\x55');
  return bytes;
}

// The length counts bytes, not whole records: 2 * 256 + 128 = 640. The position is still below it
// after two records, so a loop that compares the two goes on to a third read, which gives a null
// pointer and code 100.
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
  // Comparing position with length ends the loop without a failing read, as the length is an exact
  // multiple of the record size.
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

// The length is not fixed at the open. With the position at 256 and the file grown to 512, asking
// again gives the new length, and the next read returns the added record.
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

// --- each operation on each kind of entry -----------------------------------

enum class Operation { kReadText, kOpenRecords, kOpenForUpdate };

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kReadText: return "read as text";
    case Operation::kOpenRecords: return "open as records";
    case Operation::kOpenForUpdate: return "open for update";
  }
  return "?";
}

// What stands at the entry's name, and the DOS name the operation is given.
enum class Entry {
  kFile,              // the file "entry", asked for as "entry"
  kFileOtherCase,     // the file "entry", asked for as "ENTRY"
  kReadOnlyFile,      // the file "entry", read-only
  kDirectory,         // the directory "entry"
  kMissing,           // nothing; asked for as "entry"
  kMissingDirectory,  // nothing; asked for as "nodir\entry"
  kThroughAFile,      // the file "entry"; asked for as "entry\c"
};

const char* EntryName(Entry entry) {
  switch (entry) {
    case Entry::kFile: return "a file";
    case Entry::kFileOtherCase: return "a file in another case";
    case Entry::kReadOnlyFile: return "a read-only file";
    case Entry::kDirectory: return "a directory";
    case Entry::kMissing: return "a missing file";
    case Entry::kMissingDirectory: return "a missing directory";
    case Entry::kThroughAFile: return "a path through a file";
  }
  return "?";
}

// The folder after the operation.
enum class After {
  kKept,     // the entry as it was
  kEmptied,  // the file "entry", of no bytes
  kGone,     // nothing in the folder
};

// A record of 256 bytes whose first text line is "kept".
const std::string kEntryBytes = "kept\r\n" + std::string(250, 'k');

TEST(FilesOnEntriesTest, EachOperationOnEachKindOfEntryGivesItsCode) {
  using enum Operation;
  using enum Entry;
  const struct {
    Operation operation;
    Entry entry;
    int code;
    After after;
  } cases[] = {
      {kReadText, kFile, 0, After::kKept},
      {kReadText, kFileOtherCase, 0, After::kKept},
      {kReadText, kReadOnlyFile, 0, After::kKept},
      {kReadText, kDirectory, 5, After::kKept},
      {kReadText, kMissing, 2, After::kGone},
      {kReadText, kMissingDirectory, 3, After::kGone},
      {kReadText, kThroughAFile, 3, After::kKept},

      // The file found in another case is the one replaced: no second file.


      {kOpenRecords, kFile, 0, After::kKept},
      {kOpenRecords, kFileOtherCase, 0, After::kKept},
      {kOpenRecords, kReadOnlyFile, 0, After::kKept},
      {kOpenRecords, kDirectory, 5, After::kKept},
      {kOpenRecords, kMissing, 2, After::kGone},
      {kOpenRecords, kMissingDirectory, 3, After::kGone},
      {kOpenRecords, kThroughAFile, 3, After::kKept},

      // Opening for update neither makes nor empties a file.
      {kOpenForUpdate, kFile, 0, After::kKept},
      {kOpenForUpdate, kFileOtherCase, 0, After::kKept},
      {kOpenForUpdate, kReadOnlyFile, 5, After::kKept},
      {kOpenForUpdate, kDirectory, 5, After::kKept},
      {kOpenForUpdate, kMissing, 2, After::kGone},
      {kOpenForUpdate, kMissingDirectory, 3, After::kGone},
      {kOpenForUpdate, kThroughAFile, 3, After::kKept},
  };
  for (const auto& c : cases) {
    unit::MemoryDir dir;
    std::string name = "entry";
    switch (c.entry) {
      case kFile: dir.Write("entry", kEntryBytes); break;
      case kFileOtherCase: dir.Write("entry", kEntryBytes); name = "ENTRY"; break;
      case kReadOnlyFile:
        dir.Write("entry", kEntryBytes);
        dir.MakeReadOnly("entry");
        break;
      case kDirectory: dir.MakeDir("entry"); break;
      case kMissing: break;
      case kMissingDirectory: name = "nodir\\entry"; break;
      case kThroughAFile: dir.Write("entry", kEntryBytes); name = "entry\\c"; break;
    }
    const std::string what = std::string(OperationName(c.operation)) + ", " + EntryName(c.entry);
    const Text dos_name = dir.Name(name);

    // The operation, and once it succeeds what the opened file gives.
    int code = -1;
    switch (c.operation) {
      case kReadText: {
        TextFile file;
        OpenTextForReading(file, dos_name);
        code = TakeIoResult();
        if (code == 0) {
          EXPECT_EQ(ReadTextLine(file).view(), "kept") << what;
          CloseTextFile(file);
        }
        break;
      }
      case kOpenRecords: {
        RecordFile file;
        OpenRecordFile(file, dos_name, 256);
        code = TakeIoResult();
        if (code == 0) {
          const unsigned char* record = ReadRecord(file);
          EXPECT_TRUE(record != nullptr &&
                      std::string(reinterpret_cast<const char*>(record), 256) == kEntryBytes)
              << what;
          CloseRecordFile(file);
        }
        break;
      }
      case kOpenForUpdate: {
        HostFile opened = OpenExistingFile(dos_name, HostOpenMode::kReadWrite);
        code = TakeIoResult();
        EXPECT_EQ(opened.handle != kNoHandle, code == 0) << what;
        if (opened.handle != kNoHandle) CloseHostFile(opened);
        break;
      }
    }
    EXPECT_EQ(code, c.code) << what;
    EXPECT_EQ(TakeIoResult(), 0) << what << ": after the operation";

    // The folder afterwards: never more than the one entry, as it was spelled.
    const std::string* bytes = unit::TestHost().FileBytes(dir.Path("entry"));
    switch (c.after) {
      case After::kKept:
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"entry"}) << what;
        if (c.entry == kDirectory) {
          EXPECT_TRUE(unit::TestHost().IsDirectory(dir.Path("entry"))) << what;
        } else {
          EXPECT_TRUE(bytes != nullptr && *bytes == kEntryBytes) << what;
        }
        break;
      case After::kEmptied:
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"entry"}) << what;
        EXPECT_TRUE(bytes != nullptr && bytes->empty()) << what;
        break;
      case After::kGone:
        EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << what;
        break;
    }
  }
}

}  // namespace
