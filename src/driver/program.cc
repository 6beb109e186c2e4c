#include "driver/program.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bulletin/bulletin_file.h"
#include "bulletin/bulletin_run.h"
#include "config/settings.h"
#include "config/today_date.h"
#include "driver/command_options.h"
#include "dos/console.h"
#include "dos/failure_report.h"
#include "dos/heap_budget.h"
#include "dos/io_result.h"
#include "dos/memory_reserve.h"
#include "dos/runtime_error.h"
#include "dos/session.h"

#ifndef CANDLES_BUILD_DATE
#define CANDLES_BUILD_DATE "unknown date"
#endif

namespace {

// A banner write must have gone through: a failure of its own, or one
// already pending, ends the run with the runtime error report.
Outcome CheckBannerWrite(CodePlace place) {
  int code = TakeIoResult();
  if (code != 0) return RuntimeError(code, place);
  return GoOn();
}

Outcome RunSteps(const Edition& edition, const Text& config_path) {
  Outcome outcome = ShowBanner(edition);
  if (!outcome.GoesOn()) return outcome;
  Settings settings;
  outcome = LoadSettings(config_path, settings);
  if (!outcome.GoesOn()) return outcome;
  ShowFreeMemory();
  TodayDate today = ReadTodayDate();
  // A stop or the memory running out unwinds through here: the bulletin's
  // owner then drops the new bulletin unless it took its name.
  BulletinFile bulletin;
  outcome = MakeBulletin(settings, today, ScanEditionOf(edition), bulletin);
  if (!outcome.GoesOn()) return outcome;
  ReportBulletinCreated(settings.bulletin_path);
  return EndRun(0);
}

}  // namespace

Text RightsNoticeText() {
  return Text("  (c) the CANDLES developers, built ") + CANDLES_BUILD_DATE;
}

Outcome ShowBanner(const Edition& edition) {
  ConsoleWrite(Text("CANDLES v") + kVersionText + " " + kCreditText);
  ConsoleWriteLineEnd();
  Outcome outcome = CheckBannerWrite(kBannerFirstLinePlace);
  if (!outcome.GoesOn()) return outcome;
  ConsoleWrite(Text(edition.edition_text));
  ConsoleFlush();
  outcome = CheckBannerWrite(kBannerEditionPlace);
  if (!outcome.GoesOn()) return outcome;
  ConsoleWrite(RightsNoticeText());
  ConsoleWriteLineEnd();
  return CheckBannerWrite(kBannerNoticePlace);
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

ProgramEnd RunProgram(const Edition& edition, Host& host, int argc, const char* const* argv) {
  host.PrepareStandardStreams();
  DosSession session(host);
  ProgramEnd end;
  Outcome outcome;
  try {
    SetProgramName(edition.program_name);
    const CommandLine command_line = ReadCommandLine(argc, argv);
    if (command_line.option != CommandOption::kRun) {
      end.exit_code = RunCommandOption(command_line, edition);
      return end;
    }
    ConsoleStart();
    outcome = RunSteps(edition, command_line.config_path);
  } catch (const StopRaised& raised) {
    // Ctrl-Break or a stop signal, noticed at a checkpoint. The files were
    // put right on the way here, before the console's last line, so that
    // standard output that cannot take it costs nothing on disk.
    TakeIoResult();
    ConsoleEndForStop();
    ConsoleClose();
    end.stop = raised.request;
    end.exit_code = 255;
    return end;
  } catch (const std::bad_alloc&) {
    // The system's memory ran out (a process limit, say): a runtime error,
    // as when the name store is full, with nothing changed on disk.
    TakeIoResult();
    outcome = RuntimeError(kHeapOverflowError, kOutOfMemoryPlace);
  }
  if (outcome.end == RunEnd::kRuntimeError) {
    WriteRuntimeErrorReport(outcome.exit_code, outcome.place);
  }
  ConsoleClose();
  end.exit_code = outcome.exit_code;
  return end;
}

void EndProcessAs(Host& host, const ProgramEnd& end) {
  if (end.stop.kind == StopKind::kStop) {
    host.EndBySignal(end.stop.signal_number);
  } else {
    host.EndProcess(end.exit_code);
  }
}

void RunProgramAndExit(const Edition& edition, Host& host, int argc, const char* const* argv) {
  // The reserve comes before the first allocation, so that a failed one can
  // always throw. Without it, or when the memory runs out before the run's
  // session is made (the command line's copy, the session itself), nothing
  // was touched yet and the report goes out without a session.
  ProgramEnd end{kHeapOverflowError, StopRequest()};
  bool reported = false;
  if (TakeMemoryReserve()) {
    try {
      std::vector<std::string> arguments = host.Arguments(argc, argv);
      std::vector<const char*> pointers;
      for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
      pointers.push_back(nullptr);
      end = RunProgram(edition, host, static_cast<int>(arguments.size()), pointers.data());
      reported = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!reported) {
    host.PrepareStandardStreams();
    WriteRuntimeErrorReportWithoutSession(host, kHeapOverflowError, kOutOfMemoryPlace);
  }
  EndProcessAs(host, end);
}
