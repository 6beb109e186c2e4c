/*
 * Checks the banner, its fixed texts and the closing report, mostly by calling the driver
 * functions directly and comparing the output since a unit::OutputMark. One test instead runs the
 * whole program on a MemoryHost behind a FaultInjectingHost, so a refused write goes through to
 * the exit code. The pending I/O result is state shared between calls: left set, it silences later
 * console writes, so the banner tests check that it is clear afterwards.
 */
#include "driver/program.h"
#include "unit/driver/program_end.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/runtime_error.h"
#include "dos/io_result.h"
#include "host/memory/fault_injecting_host.h"
#include "host/memory/memory_host.h"
#include "unit/unit_support.h"

namespace {

// The second banner line's rights notice, after the edition text.
const std::string kRightsNotice = "  (c) the CANDLES developers, built " CANDLES_BUILD_DATE;

TEST(ProgramTest, BannerLinesAndTheEditionLine) {
  const struct {
    const Edition* edition;
    const char* second_line;  // up to the rights notice
  } cases[] = {
      {&kEdition5xx, "TriBBS 5.xx compatible version."},
      {&kEdition10, "TriBBS 10.0 compatible version."},
  };
  for (const auto& c : cases) {
    // A new mark for each edition, so that Since() returns this banner alone.
    unit::OutputMark mark;
    ShowBanner(*c.edition);
    EXPECT_EQ(mark.Since(), "CANDLES v3.6 birthday bulletin generator\r\n" + std::string(c.second_line) +
                                kRightsNotice + "\r\n")
        << c.second_line;
    EXPECT_FALSE(IoResultPending());
  }
}

TEST(ProgramTest, RightsNoticeBeginsWithTwoBlanks) {
  Text notice = RightsNoticeText();
  EXPECT_EQ(std::string(notice.view()), kRightsNotice);
  // At(3) below needs a third character, so a shorter notice ends the test here.
  ASSERT_GE(notice.size(), 3u);
  EXPECT_EQ(notice.view().substr(0, 2), "  ");
  EXPECT_NE(notice.At(3), ' ');
}

TEST(ProgramTest, VersionAndEditionTexts) {
  EXPECT_STREQ(kVersionText, "3.6");
  EXPECT_STREQ(kEdition5xx.edition_text, "TriBBS 5.xx compatible version.");
  EXPECT_STREQ(kEdition10.edition_text, "TriBBS 10.0 compatible version.");
}

TEST(ProgramTest, ABannerWriteWithAFailurePendingWritesNothingAndEndsTheRun) {
  unit::OutputMark mark;
  SetIoResult(io_code::kAccessDenied);
  Outcome outcome = ShowBanner(kEdition5xx);
  // While a failure is pending, console writes do nothing.
  EXPECT_EQ(mark.Since(), "");
  // The pending code 5 becomes the exit code, and the place is that of the banner's first line,
  // which the next test sees printed as 0000:0041.
  EXPECT_EQ(outcome.end, RunEnd::kRuntimeError);
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(outcome.place.segment, 0x0000);
  EXPECT_EQ(outcome.place.offset, 0x0041);
  EXPECT_FALSE(IoResultPending());
}

TEST(ProgramTest, AFailedFirstBannerWriteEndsTheRunWithTheReportAndItsNumber) {
  // The run's first write to standard output is refused (DOS code 5); the
  // report that follows goes out.
  MemoryHost host;
  FaultInjectingHost faults(host);
  faults.FailCall(HostCall::kWrite, 1, io_code::kAccessDenied, "<stdout>");
  const char* argv[] = {kEdition5xx.program_name, nullptr};
  // EndedAs gets the same faulty host as the run; its single armed failure is used up by then, so
  // the report can be written.
  MemoryRun run = RunOnMemoryHost(
      host, [&] { return unit::EndedAs(faults, RunProgram(kEdition5xx, faults, 1, argv)); });
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(host.StandardOutputBytes(), "Runtime error 005 at 0000:0041.\r\n");
  EXPECT_EQ(host.StandardErrorBytes(), "");
}

TEST(ProgramTest, ClosingReport) {
  unit::OutputMark mark;
  ReportBulletinCreated(Text("C:\\BBS\\TXT\\BDAY.ANS"));
  EXPECT_EQ(mark.Since(), "\r\nCreated bulletin file C:\\BBS\\TXT\\BDAY.ANS.\r\n");
}

}  // namespace
