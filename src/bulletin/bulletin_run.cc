/*
 * Takes a run from the settings to the bulletin in place: the new file is prepared, the colour
 * set-up clears the counts, the scan fills the lists and the layout writes them out.
 */
#include "bulletin/bulletin_run.h"

#include "bulletin/bulletin_layout.h"
#include "lists/name_list.h"
#include "userfile/birthday_scan.h"

BulletinPlan PlanBulletin(const Settings& settings, const TodayDate& today,
                          const ScanEdition& edition) {
  BulletinPlan plan{
      ScanInputs{&edition, settings.main_dir, settings.use_alias, settings.min_level,
                 settings.whole_month, today.month_text, today.day_text},
      BulletinWording{today.month_name, today.day_text, today.year_text, today.weekday_name,
                      settings.board_name, settings.today_trailer, settings.month_section,
                      settings.whole_month},
  };
  return plan;
}

Outcome MakeBulletin(const Settings& settings, const TodayDate& today,
                     const ScanEdition& edition, BulletinFile& bulletin) {
  Outcome prepared = PrepareBulletin(bulletin, settings.bulletin_path);
  if (!prepared.GoesOn()) return prepared;

  BirthdayLists lists;
  BulletinColours colours = SetUpColours(settings.colour_flag, bulletin.file, lists);
  const BulletinPlan plan = PlanBulletin(settings, today, edition);
  Outcome scanned = ScanUsers(plan.scan, lists);
  if (!scanned.GoesOn()) {
    FreeLists(lists);
    // A waiting key has its own ending: AbortRun takes the key and drops the new bulletin itself.
    if (scanned.end == RunEnd::kKeyWaiting) return AbortRun(bulletin);
    DropNewBulletin(bulletin);
    return scanned;
  }

  WriteBulletinLines(bulletin.file, colours, plan.wording, lists);
  // Without a month section the writing leaves the day lists alone, so whatever they hold is
  // released here.
  FreeLists(lists);
  return FinishBulletin(bulletin);
}
