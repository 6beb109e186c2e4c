// The bulletin file: the previous bulletin kept as the backup, the new file
// created for writing, and the backup put back when the run is aborted or
// the new bulletin cannot be written.
#pragma once

#include "platform/files.h"
#include "text/short_string.h"

struct BulletinFile {
  Text path;         // the bulletin path exactly as configured
  Text backup_name;  // non-empty once the previous bulletin was moved there
  TextFile file;     // open for writing from PrepareBulletin on
};

// The path with its last three characters replaced by "BAK":
// "BDAY.TXT" -> "BDAY.BAK", "BDAY" -> "BBAK"; a path of one or two
// characters gives "BAK".
Text BackupNameFor(const Text& bulletin_path);

// Moves an existing bulletin at `path` to its backup name (an older backup
// is deleted first) and creates the new, empty bulletin. On any failure the
// previous bulletin stays as it was, the console shows the creation error
// and the process ends with exit code 1.
void PrepareBulletin(BulletinFile& bulletin, const Text& path);

// Takes the pending key, puts the backup back if one was made, says so and
// ends the process with exit code 1.
[[noreturn]] void AbortRun(BulletinFile& bulletin);

// Deletes the new bulletin and renames the backup to the bulletin's name.
// Nothing is tested; failures stay pending.
void RestoreBackup(BulletinFile& bulletin);
