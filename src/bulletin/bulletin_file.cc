#include "bulletin/bulletin_file.h"

#include <string>

#include "dos/console.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"

namespace {

constexpr char kBackupIsBulletin[] =
    "the backup's name is the bulletin's own (its name ends in BAK)";
constexpr char kBackupInAnotherFolder[] =
    "the backup's name would be in another folder (a bulletin name of fewer than 3 characters)";
constexpr char kHeldByAnotherRun[] = "held by another run, which is writing the bulletin";

Outcome FailCreation(const BulletinFile& bulletin) {
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be created.");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun();
}

Outcome FailHeld(const BulletinFile& bulletin) {
  ConsoleWrite("Error:  bulletin " + bulletin.path + " is being written by another run.");
  ConsoleWriteLineEnd();
  NoteProblem(bulletin.aside.temporary, kHeldByAnotherRun);
  ReportFailure();
  return EndRun();
}

// A creation that fails once the run holds the bulletin: the new file and
// the hold go, and nothing else has changed.
Outcome GiveUpCreation(BulletinFile& bulletin) {
  DropNewBulletin(bulletin);
  return FailCreation(bulletin);
}

// True when the backup name reaches the same file as the bulletin path: a
// path ending in "BAK" in any case, or one cut to the same 79 characters.
bool BackupIsBulletin(const Text& path, const Text& backup_name) {
  return SameDosName(CutDosName(path.view()), CutDosName(backup_name.view()));
}

// The folder part of a DOS name, up to its last backslash, slash or drive
// colon: "C:\BBS\TXT\BDAY.TXT" -> "C:\BBS\TXT\".
std::string_view FolderPart(std::string_view name) {
  std::size_t end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// False when the three characters the backup name replaces reach into the
// folder part: "C:\BBS\TXT\T" would give "C:\BBS\TXBAK", a file of the
// folder above.
bool BackupInBulletinFolder(const Text& path, const Text& backup_name) {
  return FolderPart(CutDosName(path.view())) == FolderPart(CutDosName(backup_name.view()));
}

// True, with the reason noted, when the bulletin at `path` cannot have a
// backup: its backup name would be the bulletin itself, or a file of
// another folder.
bool RefuseBackupName(const Text& path) {
  BackupNameFault fault = FaultOfBackupName(path);
  if (fault == BackupNameFault::kNone) return false;
  NoteProblem(ResolveDosName(BackupNameFor(path).view()).path,
              fault == BackupNameFault::kIsBulletin ? kBackupIsBulletin : kBackupInAnotherFolder);
  return true;
}

// True when nothing stands in the way of making the backup: no older backup,
// or one that is a file without the read-only attribute.
bool BackupCanBeReplaced(const Text& backup_name) {
  HostPath older = ResolveDosName(backup_name.view());
  if (older.lookup_failed) return false;
  // A bulletin name that ends in a separator puts the backup in a folder
  // that the bulletin is: there is no such folder to make it in.
  if (older.directory_missing) {
    NoteFailure(older.path, HostReason::kPathNotFound);
    return false;
  }
  if (!older.last_found) return true;
  TakeIoResult();  // as any existence test takes it
  return ExistenceAt(older) == FileExistence::kExists;
}

// True when nothing but the previous bulletin stands at the bulletin's name:
// no directory, no read-only file.
bool BulletinNameFree(const HostPath& target, FileExistence previous) {
  return previous == FileExistence::kExists || !target.last_found;
}

// `path` with the part that reaches the file system spelled as the entries
// `found` found on disk: "bday.ans" -> "BDAY.ANS" when that is the file.
Text SpelledAsOnDisk(const Text& path, const HostPath& found) {
  std::string spelled(path.view());
  spelled.replace(0, found.disk_spelling.size(), found.disk_spelling);
  return Text(std::string_view(spelled));
}

// The host path the backup is made at, named as made from the bulletin's
// name; false when what stands there may not be replaced (a read-only file
// or a directory that came, or was missed, since the bulletin was
// prepared). An older backup spelled in another letter case is to be
// erased first, so that the board keeps one backup, under that name: its
// host path goes to `other_spelling`, for the swap to erase once the night
// is committed.
bool BackupPlace(const BulletinFile& bulletin, std::string* place, std::string* other_spelling) {
  OtherSpelling other = FindOtherSpelling(bulletin.disk_backup_name);
  TakeIoResult();  // one that stays stands beside the new backup
  if (!other.path.empty()) {
    *other_spelling = other.path;
    *place = other.made;
    return true;
  }
  const HostPath& older = other.resolved;
  if (older.last_found && ExistenceAt(older) != FileExistence::kExists) return false;
  *place = older.path;
  return true;
}

// The new file and the run's hold go; failures are ignored, and no I/O
// result is left or taken.
void LetGoOfNewBulletin(BulletinFile& bulletin) {
  if (bulletin.file.mode != TextFileMode::kClosed) AbandonTextFile(bulletin.file);
  if (bulletin.writing_aside) EndAsideFile(bulletin.aside);
  bulletin.writing_aside = false;
}

}  // namespace

BulletinFile::~BulletinFile() { LetGoOfNewBulletin(*this); }

Text BackupNameFor(const Text& bulletin_path) {
  auto keep = static_cast<std::int16_t>(static_cast<int>(bulletin_path.size()) - 3);
  return Slice(bulletin_path, 1, keep) + "BAK";
}

BackupNameFault FaultOfBackupName(const Text& bulletin_path) {
  Text backup_name = BackupNameFor(bulletin_path);
  if (BackupIsBulletin(bulletin_path, backup_name)) return BackupNameFault::kIsBulletin;
  if (!BackupInBulletinFolder(bulletin_path, backup_name)) return BackupNameFault::kInAnotherFolder;
  return BackupNameFault::kNone;
}

Outcome PrepareBulletin(BulletinFile& bulletin, const Text& path) {
  LetGoOfNewBulletin(bulletin);
  bulletin.aside = AsideFile();
  bulletin.backup_name = Text();
  bulletin.disk_backup_name = Text();
  bulletin.path = path;
  bulletin.disk_path = path;
  if (path.empty()) {
    // Standard output: there is nothing on disk to keep.
    OpenStandardOutputAsText(bulletin.file);
    return GoOn();
  }
  // The bulletin's name is resolved once for the whole step: what stands
  // there, its spelling on disk, and the host path the new bulletin takes.
  TakeIoResult();  // as any existence test takes it
  const HostPath found = ResolveDosNameSpelledOnDisk(path.view());
  FileExistence previous = ExistenceAt(found);
  // A bulletin that may be there but could not be looked at is left alone.
  if (previous == FileExistence::kUnknown) return FailCreation(bulletin);
  Text backup_name;
  Text disk_backup_name;
  // Without a previous bulletin the name stays as configured.
  HostPath target = found;
  if (previous == FileExistence::kExists) {
    bulletin.disk_path = SpelledAsOnDisk(path, found);
    target.path = found.disk_path;
    backup_name = BackupNameFor(path);
    disk_backup_name = BackupNameFor(bulletin.disk_path);
    // A backup that would be the bulletin itself, or a file of another
    // folder, is refused.
    if (RefuseBackupName(bulletin.disk_path)) return FailCreation(bulletin);
  }

  // A directory or a read-only file at the bulletin's name cannot be
  // replaced. (A name that is cut to nothing at a NUL names no file.)
  if (!BulletinNameFree(target, previous)) return FailCreation(bulletin);
  // The first night makes no backup, but a name that cannot have one is
  // refused all the same, as the second night would refuse it; a missing
  // folder is told first, as the new file's creation tells it.
  if (previous != FileExistence::kExists && !target.directory_missing &&
      RefuseBackupName(path)) {
    return FailCreation(bulletin);
  }

  // The run's hold comes before anything changes; a folder that cannot take
  // the new file gets the creation error, after the backup line when there
  // is a previous bulletin.
  AsideStart start =
      target.path.empty() ? AsideStart::kFailed : StartAsideFile(bulletin.aside, target.path);
  TakeIoResult();
  if (start == AsideStart::kHeld) return FailHeld(bulletin);
  if (start == AsideStart::kStarted) {
    OpenTextForWriting(bulletin.file, AsideWriter(bulletin.aside), kAsideTextBufferBytes);
    bulletin.writing_aside = true;
  }
  if (previous == FileExistence::kExists) {
    ConsoleWriteLineEnd();
    ConsoleWrite("Creating backup file " + backup_name + ".");
    ConsoleWriteLineEnd();
    if (!BackupCanBeReplaced(disk_backup_name)) return GiveUpCreation(bulletin);
    bulletin.backup_name = backup_name;
    bulletin.disk_backup_name = disk_backup_name;
  }
  if (start != AsideStart::kStarted) return GiveUpCreation(bulletin);
  return GoOn();
}

Outcome AbortRun(BulletinFile& bulletin) {
  ConsoleReadKey();
  ConsoleDiscardTypedKeys();
  DropNewBulletin(bulletin);
  ConsoleWriteLineEnd();
  ConsoleWriteLineEnd();
  ConsoleWrite(bulletin.backup_name.empty() ? Text("Program aborted.")
                                            : Text("Program aborted -- backup restored."));
  ConsoleWriteLineEnd();
  return EndRun();
}

void DropNewBulletin(BulletinFile& bulletin) {
  LetGoOfNewBulletin(bulletin);
  TakeIoResult();
}

Outcome FinishBulletin(BulletinFile& bulletin) {
  bool written;
  if (!bulletin.writing_aside) {
    CloseTextFile(bulletin.file);  // standard output
    written = TakeIoResult() == 0;
  } else {
    // Whole, on the disk and closed without error before it takes the name.
    FlushTextFileToDisk(bulletin.file);
    CloseTextFile(bulletin.file);
    written = TakeIoResult() == 0;
    // A stop that came while the bulletin was written and flushed drops it
    // before anything on disk is changed for it.
    ActOnStopRequest();
    std::string backup;
    std::string other_spelling;
    if (written && !bulletin.backup_name.empty()) {
      written = BackupPlace(bulletin, &backup, &other_spelling);
    }
    if (written) {
      written = PutAsideFileInPlace(bulletin.aside, backup, other_spelling);
      TakeIoResult();
    }
    if (written) {
      EndAsideFile(bulletin.aside);
      bulletin.writing_aside = false;
      // In place, but a disk that did not take the folder's flush may lose
      // the swap: the log says so, and the run goes on as written.
      ReportFolderFlushFailure(bulletin.aside, "the new bulletin may not survive a power cut");
    }
  }
  if (written) return GoOn();
  // A bulletin that did not reach the disk whole is not passed off as
  // written: the previous one stays.
  DropNewBulletin(bulletin);
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be written.");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun();
}
