#include "bulletin/bulletin_run.h"

#include "bulletin/bulletin_file.h"
#include "bulletin/bulletin_layout.h"
#include "driver/edition.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/process.h"
#include "userfile/birthday_scan.h"

namespace {

// The run's own state, from the creation of the bulletin to its close.
struct BulletinRun {
  BulletinFile bulletin;
  BirthdayLists lists;
};

BulletinRun run;

// A bulletin that did not reach the disk whole is not passed off as
// written: the previous one is put back where there is a backup, and the
// run ends with the error.
void FinishBulletin(BulletinFile& bulletin) {
  CloseTextFile(bulletin.file);
  if (TakeIoResult() == 0) return;
  if (!bulletin.backup_name.empty()) {
    EraseFile(bulletin.path);
    RenameFile(bulletin.backup_name, bulletin.path);
    TakeIoResult();
  }
  ConsoleWrite("Error:  bulletin " + bulletin.path + " could not be written.");
  ConsoleWriteLineEnd();
  EndProcess(1);
}

}  // namespace

void MakeBulletin(Text month_text, Text day_text, Text year_text, Text month_name,
                  Text weekday_name, Text bulletin_path, Text main_dir, Text colour_flag,
                  Text board_name, Text today_trailer, std::int16_t min_level, bool use_alias,
                  bool month_section, bool whole_month) {
  run = BulletinRun();
  PrepareBulletin(run.bulletin, bulletin_path);
  BulletinColours colours = SetUpColours(colour_flag, run.bulletin.file, run.lists);
  ScanInputs inputs{&kEdition.layout, main_dir,  use_alias, min_level,
                    whole_month,      month_text, day_text};
  ScanUsers(inputs, run.lists, run.bulletin);
  BulletinWording wording{month_name, day_text,      year_text,     weekday_name,
                          board_name, today_trailer, month_section, whole_month};
  WriteBulletinLines(run.bulletin.file, colours, wording, run.lists);
  FinishBulletin(run.bulletin);
}
