/*
 * These tests check the memory host against small file trees whose every byte is known, and then
 * two hosts that wrap it. A test arranges the tree directly on the memory host, makes its calls
 * through the host interface, and reads the tree back to see what the calls did. The
 * fault-injecting host passes calls on until one is due to fail or to crash the run, so it counts
 * only calls made through itself. The power-cut host keeps a second picture, what the disk would
 * hold, which starts from the files present when it is built and moves on only with flushes.
 */
#include "host/memory/memory_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/power_cut_host.h"
#include "dos/io_result.h"
#include "unit/host_result_code.h"

namespace {

// Writes `bytes` to standard output through the host; the call's result.
int WriteToStdout(Host& host, const std::string& bytes) {
  std::size_t written = 0;
  // Handle 1 is standard output without any open; the fault tests below know the same stream as
  // "<stdout>".
  return unit::Code(host.Write(1, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size(), &written));
}

// Canonical is called without a host, so it works on the text alone and cannot know whether a name
// exists. A ".." with nothing before it is dropped, as in "../BDAY.TXT", so no path climbs above
// the root, and the root itself is the empty string.
TEST(MemoryHostTest, CanonicalPathsDropDotsAndDoubledOrOuterSlashes) {
  struct Case {
    const char* path;
    const char* canonical;
  };
  const Case cases[] = {
      {"bbs/mwork/users.dat", "bbs/mwork/users.dat"},
      {"/bbs/mwork/users.dat", "bbs/mwork/users.dat"},
      {"bbs//mwork/./users.dat", "bbs/mwork/users.dat"},
      {"bbs/mwork/../BDAY.TXT", "bbs/BDAY.TXT"},
      {"../BDAY.TXT", "BDAY.TXT"},
      {"./", ""},
      {"", ""},
      {"sub/", "sub"},
      {".hidden/..x/...", ".hidden/..x/..."},  // only "." and ".." are special
  };
  // The path is printed on failure because one loop covers every row.
  for (const Case& c : cases) EXPECT_EQ(MemoryHost::Canonical(c.path), c.canonical) << c.path;
}

// Shortening the text is not enough for a call: each name before "." or ".." must also be a
// directory in the tree.
TEST(MemoryHostTest, DotsAfterANameThatIsNoDirectoryReachNothing) {
  // Given a file and a directory beside it
  MemoryHost host;
  host.WriteFile("BDAY.TXT", "bulletin");
  host.MakeDirectory("sub");
  // The calls under test go through the interface; arranging and reading back use the concrete
  // class.
  Host& calls = host;
  HostEntry entry;
  HostHandle handle = kNoHandle;

  // Then "." and ".." only go on from a directory, as on a real file system
  EXPECT_EQ(calls.Open("sub/../BDAY.TXT", HostOpenMode::kRead, &handle).code, 0);
  EXPECT_EQ(unit::Code(calls.Close(handle)), 0);
  EXPECT_EQ(calls.Open("nodir/.", HostOpenMode::kCreate, &handle).code, io_code::kPathNotFound);
  // As text this path shortens to "NEW.TXT", which could be created, so a host that only
  // canonicalized would make the file. The two Exists checks below rule that out.
  EXPECT_EQ(calls.Open("nodir/../NEW.TXT", HostOpenMode::kCreate, &handle).code, io_code::kPathNotFound);
  EXPECT_FALSE(host.Exists("nodir"));
  EXPECT_FALSE(host.Exists("NEW.TXT"));
  EXPECT_EQ(calls.Inspect("BDAY.TXT/.", &entry).code, 0);
  // Inspect answers an unreachable path with success and exists false, where Open, Erase and
  // Replace give kPathNotFound.
  EXPECT_FALSE(entry.exists);
  EXPECT_EQ(unit::Code(calls.Erase("BDAY.TXT/../BDAY.TXT")), io_code::kPathNotFound);
  // The target's dots are checked as strictly as the source's.
  EXPECT_EQ(unit::Code(calls.Replace("BDAY.TXT", "nodir/../B.TXT", kNoHandle)), io_code::kPathNotFound);
  EXPECT_EQ(host.ReadFile("BDAY.TXT"), "bulletin");
  EXPECT_EQ(calls.Inspect("./sub/.", &entry).code, 0);
  EXPECT_TRUE(entry.exists && entry.directory);
}

TEST(FaultInjectingHostTest, FiredFaultsNameEachFailedCallItsPathAndCode) {
  MemoryHost memory;
  FaultInjectingHost host(memory);
  memory.WriteFile("bbs/mwork/users.dat", "x");
  // The number picks which call fails: the first open passes and the second is refused.
  host.FailCall(HostCall::kOpen, 2, io_code::kAccessDenied);
  // The last argument ties a fault to one path, so calls on other files do not set it off.
  host.FailCall(HostCall::kWrite, 1, io_code::kDiskWriteError, "<stdout>");
  host.FailCall(HostCall::kRead, 1, kHostInterrupted, "bbs/mwork/users.dat");
  // An action alone is no fault.
  host.BeforeCall(HostCall::kOpen, 1, [](FaultInjectingHost&) {});

  HostHandle first = kNoHandle, second = kNoHandle;
  EXPECT_EQ(host.Open("bbs/mwork/users.dat", HostOpenMode::kRead, &first).code, 0);
  // The extra "./" is there to show that the record below holds the canonical path, not the
  // caller's spelling.
  EXPECT_EQ(host.Open("bbs/./mwork/users.dat", HostOpenMode::kRead, &second).code,
            io_code::kAccessDenied);
  EXPECT_EQ(WriteToStdout(host, "ab"), io_code::kDiskWriteError);
  // A fault fires once: the same write now goes through.
  EXPECT_EQ(WriteToStdout(host, "ab"), 0);
  unsigned char byte = 0;
  std::size_t got = 0;
  // Read is given a handle and no path, so the host has to remember which file each handle was
  // opened on to match this fault.
  EXPECT_EQ(unit::Code(host.Read(first, &byte, 1, &got)), kHostInterrupted);

  const std::vector<FiredFault>& fired = host.FiredFaults();
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].call, HostCall::kOpen);
  EXPECT_EQ(fired[0].path, "bbs/mwork/users.dat");  // canonical
  EXPECT_EQ(fired[0].code, io_code::kAccessDenied);
  EXPECT_EQ(fired[1].call, HostCall::kWrite);
  EXPECT_EQ(fired[1].path, "<stdout>");
  EXPECT_EQ(fired[1].code, io_code::kDiskWriteError);
  EXPECT_EQ(fired[2].call, HostCall::kRead);
  EXPECT_EQ(fired[2].path, "bbs/mwork/users.dat");  // the handle's file
  EXPECT_EQ(fired[2].code, kHostInterrupted);
  // "ab" stands here once, not twice, because the failed write never reached the memory host.
  EXPECT_EQ(memory.StandardOutputBytes(), "ab");
  // Failed calls count too: one open that worked and one refused make 2.
  EXPECT_EQ(host.CallCount(HostCall::kOpen), 2);
  EXPECT_EQ(host.CallCount(HostCall::kWrite), 2);
}

// FileBytes answers with a pointer that is null for a directory or a missing path, so callers must
// test it first.
TEST(MemoryHostTest, FileBytesAndFilePathsSeeTheTreeWithoutCopies) {
  MemoryHost host;
  std::string big(100000, 'r');
  host.WriteFile("mwork/users.dat", big);
  host.WriteFile("BDAY.TXT", "bulletin");
  host.MakeDirectory("sub");

  const std::string* bytes = host.FileBytes("./mwork/users.dat");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, big);
  EXPECT_EQ(host.FileBytes("sub"), nullptr);  // a directory
  EXPECT_EQ(host.FileBytes("missing"), nullptr);
  // The paths come in byte order, capitals before small letters, and leave out directories, both
  // "sub" and the implied "mwork".
  EXPECT_EQ(host.FilePaths(), (std::vector<std::string>{"BDAY.TXT", "mwork/users.dat"}));

  host.Remove("BDAY.TXT");
  EXPECT_EQ(host.FilePaths(), std::vector<std::string>{"mwork/users.dat"});
}

// In byte order "!" and "-" come before "/", and "0" and "z" after it. Sorted by full path,
// "bbs!/x" and "bbs-old/BDAY.TXT" therefore fall between "bbs" and "bbs/BDAY.TXT", and a listing
// may neither stop at them nor take them in.
TEST(MemoryHostTest, AListingNamesADirectorysOwnEntriesOnly) {
  // Given a directory beside others whose names begin with its name
  MemoryHost host;
  host.WriteFile("bbs/BDAY.TXT", "1");
  host.WriteFile("bbs/mwork/users.dat", "2");
  host.WriteFile("bbs-old/BDAY.TXT", "3");
  host.WriteFile("bbs!/x", "4");
  host.WriteFile("bbs0/y", "5");
  host.WriteFile("bbsz", "6");
  Host& calls = host;
  std::vector<std::string> names;

  // Then each listing holds its children alone, nested entries not
  ASSERT_EQ(unit::Code(calls.ListDirectory("bbs", &names)), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"BDAY.TXT", "mwork"}));
  // The vector still holds the last listing, so the call must replace its content and not add to
  // it.
  ASSERT_EQ(unit::Code(calls.ListDirectory("bbs/mwork", &names)), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"users.dat"}));
  ASSERT_EQ(unit::Code(calls.ListDirectory("", &names)), 0);
  // No test line makes "bbs" a directory; writing a file below it was enough.
  EXPECT_EQ(names, (std::vector<std::string>{"bbs", "bbs!", "bbs-old", "bbs0", "bbsz"}));
  ASSERT_EQ(unit::Code(calls.ListDirectory("bbs/./mwork/..", &names)), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"BDAY.TXT", "mwork"}));
  // Listing a file fails with the same code as listing a missing directory.
  EXPECT_EQ(unit::Code(calls.ListDirectory("bbsz", &names)), io_code::kPathNotFound);
  EXPECT_EQ(unit::Code(calls.ListDirectory("bbs/missing", &names)), io_code::kPathNotFound);
}

TEST(MemoryHostTest, AnOpenFileFollowsItsEntryThroughRenamesAndErasures) {
  MemoryHost host;
  host.WriteFile("OLD.TXT", "abcdef");
  host.WriteFile("OTHER.TXT", "other");
  Host& calls = host;
  HostHandle reader = kNoHandle, writer = kNoHandle;
  unsigned char bytes[4] = {};
  std::size_t got = 0, written = 0;
  ASSERT_EQ(calls.Open("OLD.TXT", HostOpenMode::kRead, &reader).code, 0);
  ASSERT_EQ(calls.Open("NEW.TXT", HostOpenMode::kCreate, &writer).code, 0);
  // Two of the six bytes are read, which leaves the handle's position at 2 for the steps below.
  ASSERT_EQ(unit::Code(calls.Read(reader, bytes, 2, &got)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "ab");

  // A rename of the open file and the erasure of another: reads go on
  ASSERT_EQ(unit::Code(calls.Replace("OLD.TXT", "MOVED.TXT", kNoHandle)), 0);
  ASSERT_EQ(unit::Code(calls.Erase("OTHER.TXT")), 0);
  // The position belongs to the handle and survives the rename, so the next two bytes are "cd" and
  // the position becomes 4.
  ASSERT_EQ(unit::Code(calls.Read(reader, bytes, 2, &got)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "cd");

  // A new file's content, replaced in place by the board, is what is read
  host.WriteFile("MOVED.TXT", "ABCDEFGH");
  // The bytes were exchanged but the position stayed at 4, so "ABCDEFGH" is read from its fifth
  // byte: "EFGH".
  ASSERT_EQ(unit::Code(calls.Read(reader, bytes, 4, &got)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "EFGH");

  // The erased file's reads fail; writes to a renamed one land under its new name
  ASSERT_EQ(unit::Code(calls.Erase("MOVED.TXT")), 0);
  EXPECT_EQ(unit::Code(calls.Read(reader, bytes, 1, &got)), io_code::kDiskReadError);
  ASSERT_EQ(unit::Code(calls.Write(writer, reinterpret_cast<const unsigned char*>("12"), 2,
                                   &written)),
            0);
  ASSERT_EQ(unit::Code(calls.Replace("NEW.TXT", "BDAY.TXT", kNoHandle)), 0);
  // The writer stands at 2 after "12", so "34" goes behind it in the renamed file, giving "1234".
  ASSERT_EQ(unit::Code(calls.Write(writer, reinterpret_cast<const unsigned char*>("34"), 2,
                                   &written)),
            0);
  EXPECT_EQ(host.ReadFile("BDAY.TXT"), "1234");
  EXPECT_FALSE(host.Exists("NEW.TXT"));
  // A handle whose file was erased is still open and still has to be closed.
  EXPECT_EQ(unit::Code(calls.Close(reader)), 0);
  EXPECT_EQ(unit::Code(calls.Close(writer)), 0);
}

// Writes `bytes` to an open file through the host; the call's result.
int WriteTo(Host& host, HostHandle handle, const std::string& bytes) {
  // The count is dropped, so callers learn only the code and check the bytes by reading the file
  // or the disk picture.
  std::size_t written = 0;
  return unit::Code(host.Write(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size(), &written));
}

TEST(MemoryHostTest, ANewFileIsHeldUntilItsLastHandleCloses) {
  MemoryHost host;
  host.WriteFile("BDAY.TXT", "previous");
  host.WriteFile("LEFT.NEW", "left by a killed run");
  host.MakeDirectory("sub");
  Host& calls = host;
  HostHandle writer = kNoHandle, hold = kNoHandle;

  // Made only where no entry stands
  EXPECT_EQ(calls.Open("BDAY.TXT", HostOpenMode::kCreateNew, &writer).code, io_code::kAccessDenied);
  EXPECT_EQ(calls.Open("sub", HostOpenMode::kCreateNew, &writer).code, io_code::kAccessDenied);
  ASSERT_EQ(calls.Open("BDAY.NEW", HostOpenMode::kCreateNew, &writer).code, 0);
  EXPECT_EQ(WriteTo(host, writer, "new"), 0);

  // Held through either handle, and then not
  EXPECT_EQ(unit::Code(calls.RemoveStale("BDAY.NEW")), kHostHeld);
  // The second handle shares the hold, so closing the first one below does not release the file.
  ASSERT_EQ(unit::Code(calls.Duplicate(writer, &hold)), 0);
  EXPECT_EQ(unit::Code(calls.Close(writer)), 0);
  EXPECT_EQ(unit::Code(calls.RemoveStale("BDAY.NEW")), kHostHeld);
  EXPECT_EQ(unit::Code(calls.Close(hold)), 0);
  EXPECT_EQ(unit::Code(calls.RemoveStale("BDAY.NEW")), 0);
  EXPECT_FALSE(host.Exists("BDAY.NEW"));

  // Another run's file stays; what nobody holds goes; nothing and a
  // directory are no stale file
  host.SetHeldByAnotherRun("LEFT.NEW", true);
  EXPECT_EQ(unit::Code(calls.RemoveStale("LEFT.NEW")), kHostHeld);
  host.SetHeldByAnotherRun("LEFT.NEW", false);
  EXPECT_EQ(unit::Code(calls.RemoveStale("LEFT.NEW")), 0);
  // Removing what is not there succeeds, so a clean-up can run without first looking for the file.
  EXPECT_EQ(unit::Code(calls.RemoveStale("NONE.NEW")), 0);
  EXPECT_EQ(unit::Code(calls.RemoveStale("sub")), io_code::kAccessDenied);

  // Given up: erased and closed
  ASSERT_EQ(calls.Open("BDAY.NEW", HostOpenMode::kCreateNew, &writer).code, 0);
  EXPECT_EQ(unit::Code(calls.Discard(writer, "BDAY.NEW")), 0);
  EXPECT_EQ(host.FilePaths(), std::vector<std::string>{"BDAY.TXT"});
  // Discard closed the last handle itself; closing it again here would be a mistake in the test.
  EXPECT_EQ(host.OpenHandles(), 0);
}

TEST(MemoryHostTest, ReplaceTakesTheNameOfAFileNeverOfADirectory) {
  MemoryHost host;
  host.WriteFile("BDAY.TXT", "previous");
  host.WriteFile("BDAY.NEW", "new");
  host.MakeDirectory("sub");
  Host& calls = host;
  HostHandle reader = kNoHandle;
  // Opened before any rename, so that the read at the end shows where the handle went.
  ASSERT_EQ(calls.Open("BDAY.NEW", HostOpenMode::kRead, &reader).code, 0);

  EXPECT_EQ(unit::Code(calls.Replace("BDAY.NEW", "sub", kNoHandle)), io_code::kAccessDenied);
  EXPECT_EQ(unit::Code(calls.Replace("NONE.NEW", "BDAY.TXT", kNoHandle)), io_code::kFileNotFound);
  EXPECT_EQ(unit::Code(calls.Replace("BDAY.NEW", "nodir/BDAY.TXT", kNoHandle)), io_code::kPathNotFound);
  // The three refusals above must have left "BDAY.NEW" in place, or this call would have nothing
  // to move.
  ASSERT_EQ(unit::Code(calls.Replace("BDAY.NEW", "BDAY.TXT", kNoHandle)), 0);
  EXPECT_EQ(host.ReadFile("BDAY.TXT"), "new");
  EXPECT_FALSE(host.Exists("BDAY.NEW"));
  // An open file follows its name
  unsigned char bytes[3] = {};
  std::size_t got = 0;
  EXPECT_EQ(unit::Code(calls.Read(reader, bytes, 3, &got)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "new");
  EXPECT_EQ(unit::Code(calls.Close(reader)), 0);
}

TEST(FaultInjectingHostTest, ACrashStopsTheRunAtItsCallAndNothingChangesAfterIt) {
  MemoryHost host;
  host.WriteFile("BDAY.TXT", "previous");
  FaultInjectingHost calls(host);
  // The number counts calls of every kind together: the open is 1, the write 2 and the replace 3.
  calls.CrashBeforeCall(3);
  int calls_made = 0;
  MemoryRun run = RunOnMemoryHost(host, [&] {
    HostHandle handle = kNoHandle;
    // Counting before each call tells a stopped run from a failed call: had Replace merely
    // returned an error, the last increment would run and give 4.
    ++calls_made;
    calls.Open("BDAY.NEW", HostOpenMode::kCreateNew, &handle).code;
    ++calls_made;
    WriteTo(calls, handle, "new");
    ++calls_made;
    unit::Code(calls.Replace("BDAY.NEW", "BDAY.TXT", handle));  // the crash comes here
    ++calls_made;
    return 0;
  });
  EXPECT_TRUE(run.crashed);
  EXPECT_TRUE(calls.Crashed());
  EXPECT_EQ(calls_made, 3);
  // The call that crashed is counted, though it had no effect.
  EXPECT_EQ(calls.TotalCalls(), 3);
  EXPECT_EQ(host.ReadFile("BDAY.TXT"), "previous");
  // The open and the write came before the crash, so their effects stay, which is what a later run
  // would find.
  EXPECT_EQ(host.ReadFile("BDAY.NEW"), "new");
  // Whatever runs after the crash (a run's clean-up) changes nothing
  EXPECT_EQ(unit::Code(calls.Erase("BDAY.NEW")), io_code::kDiskWriteError);
  EXPECT_EQ(WriteToStdout(calls, "x"), io_code::kDiskWriteError);
  EXPECT_EQ(host.ReadFile("BDAY.NEW"), "new");
  EXPECT_EQ(host.StandardOutputBytes(), "");
}

// --- What a power cut leaves --------------------------------------------------

// The files of a tree, path by path.
std::map<std::string, std::string> Files(const FileTree& tree) {
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : tree) {
    // Directories are left out so that the expected trees need to name files alone.
    if (!entry.directory) files[path] = entry.bytes;
  }
  return files;
}

TEST(DurabilityModelTest, BytesReachTheDiskWhenTheFileIsFlushed) {
  MemoryHost host;
  host.WriteFile("OLD.TXT", "old");
  PowerCutHost calls(host);
  HostHandle handle = kNoHandle;
  ASSERT_EQ(calls.Open("NEW.TXT", HostOpenMode::kCreateNew, &handle).code, 0);
  // Making the file is a change to its folder, and "" is the root folder that holds it.
  ASSERT_EQ(unit::Code(calls.SyncDirectory("")), 0);  // the new name is on the disk
  using Tree = std::map<std::string, std::string>;
  // The argument says how many unflushed name changes survive the cut; 0 keeps only what was
  // flushed.
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), (Tree{{"NEW.TXT", ""}, {"OLD.TXT", "old"}}));

  ASSERT_EQ(WriteTo(calls, handle, "abc"), 0);
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), (Tree{{"NEW.TXT", ""}, {"OLD.TXT", "old"}}))
      << "written, not flushed";
  ASSERT_EQ(unit::Code(calls.Sync(handle)), 0);
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), (Tree{{"NEW.TXT", "abc"}, {"OLD.TXT", "old"}}));
  ASSERT_EQ(WriteTo(calls, handle, "def"), 0);
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), (Tree{{"NEW.TXT", "abc"}, {"OLD.TXT", "old"}}))
      << "as last flushed";
  // Closing does not flush: "def" was written before it, yet the last check of this test still
  // finds "abc".
  EXPECT_EQ(unit::Code(calls.Close(handle)), 0);

  // A file that was on the disk keeps its bytes there until it is flushed
  ASSERT_EQ(calls.Open("OLD.TXT", HostOpenMode::kCreate, &handle).code, 0);
  ASSERT_EQ(WriteTo(calls, handle, "emptied and rewritten"), 0);
  EXPECT_EQ(unit::Code(calls.Close(handle)), 0);
  // The running program sees the new bytes at once, while the disk picture below still has "old".
  EXPECT_EQ(host.ReadFile("OLD.TXT"), "emptied and rewritten");
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), (Tree{{"NEW.TXT", "abc"}, {"OLD.TXT", "old"}}));
}

TEST(DurabilityModelTest, NameChangesReachTheDiskInTheirOrderOrWithTheFolderFlush) {
  // Given a bulletin and an older backup on the disk, and the swap of a new
  // bulletin made and flushed beside them
  MemoryHost host;
  host.WriteFile("BDAY.TXT", "previous");
  host.WriteFile("BDAY.BAK", "older");
  PowerCutHost calls(host);
  HostHandle handle = kNoHandle;
  ASSERT_EQ(calls.Open("BDAY.NEW", HostOpenMode::kCreateNew, &handle).code, 0);
  ASSERT_EQ(WriteTo(calls, handle, "new"), 0);
  // The flush must come before the renames. Without it a cut could keep the new name with no bytes
  // behind it, as the test above shows for a written but unflushed file.
  ASSERT_EQ(unit::Code(calls.Sync(handle)), 0);
  // A second name, not a rename, keeps "BDAY.TXT" present while the backup is made.
  ASSERT_EQ(unit::Code(calls.Link("BDAY.TXT", "BDAY.OLD")), 0);
  // This carries the previous bulletin onto the backup's name and uses up "BDAY.OLD".
  ASSERT_EQ(unit::Code(calls.Replace("BDAY.OLD", "BDAY.BAK", kNoHandle)), 0);
  ASSERT_EQ(unit::Code(calls.Replace("BDAY.NEW", "BDAY.TXT", handle)), 0);
  EXPECT_EQ(unit::Code(calls.Close(handle)), 0);

  // Then a power cut keeps any first part of the four changes of names
  using Tree = std::map<std::string, std::string>;
  const Tree kept[] = {
      {{"BDAY.BAK", "older"}, {"BDAY.TXT", "previous"}},
      {{"BDAY.BAK", "older"}, {"BDAY.NEW", "new"}, {"BDAY.TXT", "previous"}},
      {{"BDAY.BAK", "older"}, {"BDAY.NEW", "new"}, {"BDAY.OLD", "previous"},
       {"BDAY.TXT", "previous"}},
      {{"BDAY.BAK", "previous"}, {"BDAY.NEW", "new"}, {"BDAY.TXT", "previous"}},
      {{"BDAY.BAK", "previous"}, {"BDAY.TXT", "new"}},
  };
  // The four are the creation, the link and the two replaces; the write and the flush of bytes are
  // not name changes.
  ASSERT_EQ(calls.UnflushedChanges(), 4u);
  // Row i is the disk after the first i changes. With 3, the backup is already "previous" while
  // "BDAY.TXT" is too; with 4, it becomes "new". In every row "BDAY.TXT" holds one whole bulletin.
  for (std::size_t i = 0; i <= 4; ++i) EXPECT_EQ(Files(calls.AfterPowerCut(i)), kept[i]) << i;

  // And once the folder is flushed, all of them
  ASSERT_EQ(unit::Code(calls.SyncDirectory("")), 0);
  EXPECT_EQ(calls.UnflushedChanges(), 0u);
  // With nothing left unflushed, even 0 gives the finished swap.
  EXPECT_EQ(Files(calls.AfterPowerCut(0)), kept[4]);
  EXPECT_EQ(Files(host.Tree()), kept[4]);
}

}  // namespace
