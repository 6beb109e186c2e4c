/*
 * Checks the banner, its texts and the closing report by comparing the exact bytes sent to
 * standard output. ShowBanner does not print its own failure: it returns an Outcome with the code
 * and the place of the failed write, and the caller passes these to WriteRuntimeErrorReport.
 */
#include "driver/program.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/runtime_error.h"
#include "dos/io_result.h"
#include "unit/unit_support.h"

namespace {

class ProgramTest : public unit::IoResultGuard {};

TEST_F(ProgramTest, BannerLinesAndTheEditionLine) {
  unit::OutputMark mark;
  ShowBanner(kEdition5xx);
  // The edition text and the rights notice share the second line; the notice's two leading blanks
  // separate them.
  std::string expected = std::string("CANDLES v" CANDLES_PROJECT_VERSION " ") + kCreditText + "\r\n" +
                         "TriBBS 5.xx compatible version." + std::string(RightsNoticeText().view()) +
                         "\r\n";
  EXPECT_EQ(mark.Since(), expected);
  EXPECT_FALSE(IoResultPending());
}

TEST_F(ProgramTest, RightsNoticeBeginsWithTwoBlanks) {
  Text notice = RightsNoticeText();
  ASSERT_GE(notice.size(), 3u);
  EXPECT_EQ(notice.view().substr(0, 2), "  ");
  // At counts from 1, so this is the first character after the blanks; the size check above makes
  // sure it exists.
  EXPECT_NE(notice.At(3), ' ');
}

TEST_F(ProgramTest, VersionAndEditionTexts) {
  // The header the build writes carries the project's version.
  EXPECT_STREQ(kVersionText, CANDLES_PROJECT_VERSION);
  EXPECT_EQ(std::string(kEdition5xx.edition_text).size(), 31u);
  EXPECT_EQ(std::string(kEdition10.edition_text).size(), 31u);
}

TEST_F(ProgramTest, ABannerWriteWithAFailurePendingEndsWithTheRuntimeErrorReport) {
  unit::OutputMark mark;
  SetIoResult(io_code::kAccessDenied);
  Outcome outcome = ShowBanner(kEdition5xx);
  EXPECT_EQ(outcome.end, RunEnd::kRuntimeError);
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(outcome.place.offset, kBannerFirstLinePlace.offset);
  // The driver writes the report for the outcome.
  WriteRuntimeErrorReport(outcome.exit_code, outcome.place);
  std::string output = mark.Since();
  // No banner text comes before the report, as the pending code 5 already stops the first line.
  EXPECT_EQ(output, std::string(RuntimeErrorText(5, kBannerFirstLinePlace).view()) + "\r\n");
}

TEST_F(ProgramTest, ClosingReport) {
  unit::OutputMark mark;
  ReportBulletinCreated(Text("C:\\BBS\\TXT\\BDAY.ANS"));
  EXPECT_EQ(mark.Since(), "\r\nCreated bulletin file C:\\BBS\\TXT\\BDAY.ANS.\r\n");
}

}  // namespace
