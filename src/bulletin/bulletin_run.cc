/*
 * Takes one bulletin from preparation to its finished file, stopping at the first step whose
 * Outcome does not go on. The name lists link the steps: the scan fills them, the writer reads
 * them, and both paths after the scan free them.
 */
#include "bulletin/bulletin_run.h"

#include "bulletin/bulletin_layout.h"
#include "lists/name_list.h"
#include "userfile/birthday_scan.h"

Outcome MakeBulletin(const Settings& settings, const TodayDate& today,
                     const ScanEdition& edition, BulletinFile& bulletin) {
  Outcome prepared = PrepareBulletin(bulletin, settings.bulletin_path);
  if (!prepared.GoesOn()) return prepared;

  BirthdayLists lists;
  BulletinColours colours = SetUpColours(settings.colour_flag, bulletin.file, lists);
  ScanInputs inputs{&edition,             settings.main_dir, settings.use_alias,
                    settings.min_level,   settings.whole_month, today.month_text,
                    today.day_text};
  Outcome scanned = ScanUsers(inputs, lists);
  if (!scanned.GoesOn()) {
    FreeLists(lists);
    // A waiting key ends with AbortRun's outcome; other stops drop the new bulletin here and keep
    // the scan's own.
    if (scanned.end == RunEnd::kKeyWaiting) return AbortRun(bulletin);
    DropNewBulletin(bulletin);
    return scanned;
  }

  BulletinWording wording{today.month_name,       today.day_text,       today.year_text,
                          today.weekday_name,     settings.board_name,  settings.today_trailer,
                          settings.month_section, settings.whole_month};
  WriteBulletinLines(bulletin.file, colours, wording, lists);
  FreeLists(lists);
  return FinishBulletin(bulletin);
}
