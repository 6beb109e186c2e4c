// The bulletin run: backup and creation of the bulletin, colours, the scan
// of the user file, and the bulletin's text.
#pragma once

#include "bulletin/bulletin_file.h"
#include "bulletin/bulletin_layout.h"
#include "config/settings.h"
#include "config/today_date.h"
#include "dos/outcome.h"
#include "userfile/birthday_scan.h"

// What the bulletin of `settings` on `today` is made from, apart from the
// user file's names: the scan's inputs (for `edition`'s user file, which
// `scan` points to) and the bulletin's wording. The run and the board check
// both take them from here, so that a setting means the same to both.
struct BulletinPlan {
  ScanInputs scan;
  BulletinWording wording;
};
BulletinPlan PlanBulletin(const Settings& settings, const TodayDate& today,
                          const ScanEdition& edition);

// Runs the job on `settings` and `today` for `edition`'s user file.
// `bulletin` is the run's bulletin file, which drops a new bulletin that did
// not take its name when a stop unwinds the run past it. Returns GoOn once the bulletin is
// written and in place. Every other end, the abort by key included, has
// written its console lines, has dropped the new bulletin (the previous one
// and its backup as they were), and says how the run ends.
Outcome MakeBulletin(const Settings& settings, const TodayDate& today,
                     const ScanEdition& edition, BulletinFile& bulletin);
