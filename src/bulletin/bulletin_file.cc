#include "bulletin/bulletin_file.h"

#include <string>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/failure_reason.h"
#include "platform/io_result.h"

namespace {

constexpr char kBackupIsBulletin[] =
    "the backup's name is the bulletin's own (its name ends in BAK)";

Outcome FailCreation(const BulletinFile& bulletin) {
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be created.");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun(RunEnd::kBulletinNotCreated);
}

// True when the backup name reaches the same file as the bulletin path: a
// path ending in "BAK" in any case, or one cut to the same 79 characters.
bool BackupIsBulletin(const Text& path, const Text& backup_name) {
  return SameDosName(CutDosName(path.view()), CutDosName(backup_name.view()));
}

// `path` with the part that reaches the file system spelled as the entries
// found on disk: "bday.ans" -> "BDAY.ANS" when that is the file.
Text SpelledAsOnDisk(const Text& path) {
  HostPath found = ResolveDosNameSpelledOnDisk(path.view());
  std::string spelled(path.view());
  spelled.replace(0, found.disk_spelling.size(), found.disk_spelling);
  return Text(std::string_view(spelled));
}

}  // namespace

Text BackupNameFor(const Text& bulletin_path) {
  auto keep = static_cast<std::int16_t>(static_cast<int>(bulletin_path.size()) - 3);
  return Slice(bulletin_path, 1, keep) + "BAK";
}

Outcome PrepareBulletin(BulletinFile& bulletin, const Text& path) {
  bulletin = BulletinFile();
  bulletin.path = path;
  bulletin.disk_path = path;
  FileExistence previous = ExistenceOf(path);
  // A bulletin that may be there but could not be looked at is neither
  // moved nor emptied.
  if (previous == FileExistence::kUnknown) return FailCreation(bulletin);
  if (previous == FileExistence::kExists) {
    bulletin.disk_path = SpelledAsOnDisk(path);
    Text backup_name = BackupNameFor(path);
    Text disk_backup_name = BackupNameFor(bulletin.disk_path);
    // Moving the bulletin onto its own name would lose it: refuse and leave
    // the disk as it is.
    if (BackupIsBulletin(bulletin.disk_path, disk_backup_name)) {
      NoteProblem(ResolveDosName(disk_backup_name.view()).path, kBackupIsBulletin);
      return FailCreation(bulletin);
    }
    ConsoleWriteLineEnd();
    ConsoleWrite("Creating backup file " + backup_name + ".");
    ConsoleWriteLineEnd();
    if (FileExists(disk_backup_name)) EraseFile(disk_backup_name);
    RenameFile(bulletin.disk_path, disk_backup_name);
    // The previous bulletin must not be emptied when it could not be moved.
    if (TakeIoResult() != 0) return FailCreation(bulletin);
    bulletin.backup_name = backup_name;
    bulletin.disk_backup_name = disk_backup_name;
    bulletin.previous_aside = true;
  }
  CreateTextFile(bulletin.file, bulletin.disk_path);
  if (TakeIoResult() != 0) {
    // The previous bulletin goes back under its name: a failed night keeps it.
    if (bulletin.previous_aside) {
      if (FileExists(bulletin.disk_path)) EraseFile(bulletin.disk_path);
      RenameFile(bulletin.disk_backup_name, bulletin.disk_path);
      bulletin.previous_aside = false;
      TakeIoResult();
    }
    return FailCreation(bulletin);
  }
  return GoOn();
}

void RestoreBackup(BulletinFile& bulletin) {
  CloseTextFile(bulletin.file);
  EraseFile(bulletin.disk_path);
  RenameFile(bulletin.disk_backup_name, bulletin.disk_path);
  bulletin.previous_aside = false;
}

Outcome AbortRun(BulletinFile& bulletin) {
  ConsoleReadKey();
  ConsoleDiscardTypedKeys();
  if (!bulletin.backup_name.empty()) {
    RestoreBackup(bulletin);
    ConsoleWriteLineEnd();
    ConsoleWriteLineEnd();
    ConsoleWrite("Program aborted -- backup restored.");
  } else {
    // The new bulletin stays on disk as it stands: empty, since what was
    // written is still in its buffer.
    AbandonTextFile(bulletin.file);
    ConsoleWriteLineEnd();
    ConsoleWriteLineEnd();
    ConsoleWrite("Program aborted.");
  }
  ConsoleWriteLineEnd();
  return EndRun(RunEnd::kAbortedByKey);
}

void PutBackPreviousBulletin(BulletinFile& bulletin) {
  if (bulletin.previous_aside) {
    RestoreBackup(bulletin);
  } else if (bulletin.file.mode != TextFileMode::kClosed) {
    AbandonTextFile(bulletin.file);
  }
  TakeIoResult();
}

Outcome FinishBulletin(BulletinFile& bulletin) {
  CloseTextFile(bulletin.file);
  if (TakeIoResult() == 0) {
    bulletin.previous_aside = false;
    return GoOn();
  }
  // A bulletin that did not reach the disk whole is not passed off as
  // written: the previous one is put back where there is a backup.
  if (bulletin.previous_aside) {
    EraseFile(bulletin.disk_path);
    RenameFile(bulletin.disk_backup_name, bulletin.disk_path);
    bulletin.previous_aside = false;
    TakeIoResult();
  }
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be written.");
  ConsoleWriteLineEnd();
  ReportFailure();
  return EndRun(RunEnd::kBulletinNotWritten);
}
