#include "driver/program.h"

#include "bulletin/bulletin_run.h"
#include "config/settings.h"
#include "driver/edition.h"
#include "driver/heap_budget.h"
#include "driver/runtime_error.h"
#include "driver/today_date.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/process.h"

#ifndef CANDLES_BUILD_DATE
#define CANDLES_BUILD_DATE "unknown date"
#endif

namespace {

// A banner write must have gone through: a failure of its own, or one
// already pending, ends the run with the runtime error report.
void CheckBannerWrite(CodePlace place) {
  int code = TakeIoResult();
  if (code != 0) RaiseRuntimeError(code, place);
}

}  // namespace

Text RightsNoticeText() {
  return Text("  (c) the CANDLES developers, built ") + CANDLES_BUILD_DATE;
}

void ShowBanner() {
  ConsoleWrite(Text("CANDLES v") + kVersionText + " " + kCreditText);
  ConsoleWriteLineEnd();
  CheckBannerWrite(kBannerFirstLinePlace);
  ConsoleWrite(Text(kEdition.edition_text));
  ConsoleFlush();
  CheckBannerWrite(kBannerEditionPlace);
  ConsoleWrite(RightsNoticeText());
  ConsoleWriteLineEnd();
  CheckBannerWrite(kBannerNoticePlace);
}

void ReportBulletinCreated(const Text& bulletin_path) {
  ConsoleWriteLineEnd();
  ConsoleWrite("Created bulletin file " + bulletin_path + ".");
  ConsoleWriteLineEnd();
}

void ShowFreeMemory() {
  ConsoleWriteLineEnd();
  ConsoleWrite("Allocated memory:  " + FormatInt(HeapFreeBytes()) + " bytes.");
  ConsoleWriteLineEnd();
}

void MakeBulletinAndReport() {
  MakeBulletin(today_date.month_text, today_date.day_text, today_date.year_text,
               today_date.month_name, today_date.weekday_name, settings.bulletin_path,
               settings.main_dir, settings.colour_flag, settings.board_name,
               settings.today_trailer, settings.min_level, settings.use_alias,
               settings.month_section, settings.whole_month);
  ReportBulletinCreated(settings.bulletin_path);
}

void RunProgram(int argc, const char* const* argv) {
  ConsoleStart();
  ShowBanner();
  LoadSettings(argc, argv);
  ShowFreeMemory();
  ReadTodayDate();
  MakeBulletinAndReport();
  EndProcess(0);
}
