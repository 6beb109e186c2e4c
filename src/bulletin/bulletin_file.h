// The bulletin file: the new bulletin written aside under a temporary name
// in the bulletin's folder (dos/aside_file.h), and swapped in only once
// it is whole and on the disk, the previous bulletin becoming the backup in
// the same step. Until then the bulletin and its backup are as the run found
// them, whatever ends the run; the temporary file is the run's hold on the
// bulletin, so that two runs never write one bulletin at once.
#pragma once

#include "dos/aside_file.h"
#include "dos/outcome.h"
#include "dos/text_file.h"
#include "text/short_string.h"

// The run's bulletin file owns the new bulletin: when it goes out of scope
// before the new bulletin took the bulletin's name (a stop, the memory
// running out), the new bulletin is dropped as DropNewBulletin drops it, and
// the bulletin and its backup stay as they were.
struct BulletinFile {
  BulletinFile() = default;
  BulletinFile(const BulletinFile&) = delete;
  BulletinFile& operator=(const BulletinFile&) = delete;
  ~BulletinFile();

  Text path;              // the bulletin path exactly as configured (shown)
  Text disk_path;         // the same, spelled as an existing bulletin is on disk
  Text backup_name;       // non-empty when the previous bulletin is to become the backup (shown)
  Text disk_backup_name;  // the backup's name made from disk_path
  TextFile file;          // the new bulletin, open for writing from PrepareBulletin on
  AsideFile aside;        // its temporary file, held for the run
  // True from PrepareBulletin until the new bulletin took the bulletin's
  // name, or was dropped.
  bool writing_aside = false;
};

// The path with its last three characters replaced by "BAK":
// "BDAY.TXT" -> "BDAY.BAK", "BDAY" -> "BBAK"; a path of one or two
// characters gives "BAK".
Text BackupNameFor(const Text& bulletin_path);

// What keeps the backup name of an existing bulletin from serving, so that
// the run refuses to make the backup.
enum class BackupNameFault {
  kNone,
  kIsBulletin,       // it names the bulletin itself: "BDAY.BAK", "bday.bak"
  kInAnotherFolder,  // the replaced characters reach into the folder part:
                     // "C:\BBS\TXT\T" -> "C:\BBS\TXBAK"
};
BackupNameFault FaultOfBackupName(const Text& bulletin_path);

// Makes the new bulletin's file, empty, under its temporary name beside the
// bulletin, and takes the run's hold on the bulletin; an empty `path` is
// standard output. An existing bulletin is to become the backup: the console
// says so, and an older backup must be one that can be replaced. When the
// bulletin exists under another letter case, its name and the backup's are
// spelled as on disk; the console shows them as configured. A failure
// changes nothing on disk: the console shows the creation error (or, when
// another run holds the bulletin, says so) and the run ends with exit code 1.
Outcome PrepareBulletin(BulletinFile& bulletin, const Text& path);

// Takes the waiting key and drops the rest of what was typed, drops the new
// bulletin, says so and ends the run with exit code 1.
Outcome AbortRun(BulletinFile& bulletin);

// For a run that ends before the new bulletin took its name: the new file
// is dropped (what is still buffered with it), the bulletin and its backup
// stay as they were, and the run's hold ends. Takes the I/O result, so that
// the run's message still shows. Does nothing once the bulletin is in place.
void DropNewBulletin(BulletinFile& bulletin);

// Brings the new bulletin to the disk whole and closes it, then swaps it in:
// the previous bulletin becomes the backup and the new one takes the
// bulletin's name. When any step fails, the new bulletin is dropped, the
// console shows "Error:  bulletin ... could not be written." and the run
// ends with exit code 1.
Outcome FinishBulletin(BulletinFile& bulletin);
