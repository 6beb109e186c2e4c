// The bulletin file: the previous bulletin kept as the backup, the new file
// created for writing, and the previous bulletin put back whenever the run
// ends before the new one is written whole.
#pragma once

#include "platform/outcome.h"
#include "platform/text_file.h"
#include "text/short_string.h"

struct BulletinFile {
  Text path;              // the bulletin path exactly as configured (shown)
  Text disk_path;         // the same, spelled as an existing bulletin is on disk
  Text backup_name;       // non-empty once the previous bulletin was moved there (shown)
  Text disk_backup_name;  // the backup's name made from disk_path
  TextFile file;          // open for writing from PrepareBulletin on
  // True from the moment the previous bulletin became the backup until the
  // new bulletin is closed whole, or the previous one was put back.
  bool previous_aside = false;
};

// The path with its last three characters replaced by "BAK":
// "BDAY.TXT" -> "BDAY.BAK", "BDAY" -> "BBAK"; a path of one or two
// characters gives "BAK".
Text BackupNameFor(const Text& bulletin_path);

// Moves an existing bulletin at `path` to its backup name (an older backup
// is deleted first) and creates the new, empty bulletin. When the bulletin
// exists under another letter case, its name and the backup's are spelled
// as on disk; the console shows them as configured. On any failure the
// previous bulletin stays as it was (or is put back when the new file could
// not be created after it was moved), the console shows the creation error
// and the run ends with exit code 1.
Outcome PrepareBulletin(BulletinFile& bulletin, const Text& path);

// Takes the waiting key and drops the rest of what was typed, puts the
// previous bulletin back if it was moved aside, says so and ends the run
// with exit code 1. A failed file step leaves its code pending, so that the
// message does not show.
Outcome AbortRun(BulletinFile& bulletin);

// Deletes the new bulletin and renames the backup to the bulletin's name.
// Nothing is tested; failures stay pending.
void RestoreBackup(BulletinFile& bulletin);

// For a run that ends before the new bulletin was written whole: puts the
// previous bulletin back if it was moved aside; otherwise the new file is
// closed as it stands on disk (what is still buffered is dropped). Takes the
// I/O result, so that the run's message still shows; when the put-back
// fails the backup keeps its name. Does nothing once the bulletin is closed
// whole.
void PutBackPreviousBulletin(BulletinFile& bulletin);

// Closes the new bulletin. When it did not reach the disk whole, the
// previous bulletin is put back, the console shows "Error:  bulletin ...
// could not be written." and the run ends with exit code 1.
Outcome FinishBulletin(BulletinFile& bulletin);
