#include "bulletin/bulletin_file.h"

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/io_result.h"
#include "platform/process.h"
#include "text/text_helpers.h"

namespace {

[[noreturn]] void FailCreation(const BulletinFile& bulletin) {
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be created.");
  ConsoleWriteLineEnd();
  EndProcess(1);
}

// True when the backup name reaches the same file as the bulletin path: a
// path ending in "BAK" in any case, or one cut to the same 79 characters.
bool BackupIsBulletin(const Text& path, const Text& backup_name) {
  return SameDosName(CutDosName(path.view()), CutDosName(backup_name.view()));
}

}  // namespace

Text BackupNameFor(const Text& bulletin_path) {
  auto keep = static_cast<std::int16_t>(static_cast<int>(bulletin_path.size()) - 3);
  return Slice(bulletin_path, 1, keep) + "BAK";
}

void PrepareBulletin(BulletinFile& bulletin, const Text& path) {
  bulletin.path = path;
  bulletin.backup_name = Text();
  if (FileExists(path)) {
    Text backup_name = BackupNameFor(path);
    // Moving the bulletin onto its own name would lose it: refuse and leave
    // the disk as it is.
    if (BackupIsBulletin(path, backup_name)) FailCreation(bulletin);
    ConsoleWriteLineEnd();
    ConsoleWrite("Creating backup file " + backup_name + ".");
    ConsoleWriteLineEnd();
    if (FileExists(backup_name)) EraseFile(backup_name);
    RenameFile(path, backup_name);
    // The previous bulletin must not be emptied when it could not be moved.
    if (TakeIoResult() != 0) FailCreation(bulletin);
    bulletin.backup_name = backup_name;
  }
  CreateTextFile(bulletin.file, path);
  if (TakeIoResult() != 0) FailCreation(bulletin);
}

void RestoreBackup(BulletinFile& bulletin) {
  CloseTextFile(bulletin.file);
  EraseFile(bulletin.path);
  RenameFile(bulletin.backup_name, bulletin.path);
}

void AbortRun(BulletinFile& bulletin) {
  ConsoleReadKey();
  if (!bulletin.backup_name.empty()) {
    RestoreBackup(bulletin);
    ConsoleWriteLineEnd();
    ConsoleWriteLineEnd();
    ConsoleWrite("Program aborted -- backup restored.");
  } else {
    ConsoleWriteLineEnd();
    ConsoleWriteLineEnd();
    ConsoleWrite("Program aborted.");
  }
  ConsoleWriteLineEnd();
  EndProcess(1);
}
