#include "dos/runtime_error.h"

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/io_result.h"
#include "driver/program.h"
#include "unit/unit_support.h"

namespace {

TEST(RuntimeErrorTextTest, NumberInThreeDigitsAndPlaceInUpperCaseHex) {
  EXPECT_EQ(RuntimeErrorText(203, kHeapBudgetPlace).view(), "Runtime error 203 at 0001:0012.");
  EXPECT_EQ(RuntimeErrorText(2, {0x0000, 0x0041}).view(), "Runtime error 002 at 0000:0041.");
  EXPECT_EQ(RuntimeErrorText(101, {0xABCD, 0xEF01}).view(), "Runtime error 101 at ABCD:EF01.");
  EXPECT_EQ(RuntimeErrorText(5, {0x00FF, 0x0A0B}).view(), "Runtime error 005 at 00FF:0A0B.");
}

TEST(RuntimeErrorTextTest, EachRaisePlaceIsDistinct) {
  // The list is kept by hand: a new place is compared with the others only once it is added here.
  const CodePlace places[] = {kBannerFirstLinePlace, kBannerEditionPlace, kBannerNoticePlace,
                              kHeapBudgetPlace};
  for (std::size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
    for (std::size_t j = i + 1; j < sizeof places / sizeof places[0]; ++j) {
      // Places may share a segment or an offset; they clash only when both agree.
      EXPECT_FALSE(places[i].segment == places[j].segment && places[i].offset == places[j].offset)
          << i << " and " << j;
    }
  }
}

TEST(WriteRuntimeErrorReportTest, WritesTheReportToStandardOutput) {
  unit::OutputMark mark;
  WriteRuntimeErrorReport(101, {0x0000, 0x0041});
  EXPECT_EQ(mark.Since(), "Runtime error 101 at 0000:0041.\r\n");
}

TEST(WriteRuntimeErrorReportTest, TheReportFollowsTheConsolesUnfinishedLine) {
  // Off a terminal the console holds its line; closing it sends the line as
  // it stands, and the report goes on from there.
  unit::OutputMark mark;
  ConsoleStart();
  ConsoleWrite(Text("Processing user record: 12    of 40"));
  WriteRuntimeErrorReport(203, kHeapBudgetPlace);
  EXPECT_EQ(mark.Since(), "Processing user record: 12    of 40Runtime error 203 at 0001:0012.\r\n");
  EXPECT_FALSE(IoResultPending());
}

TEST(WriteRuntimeErrorReportTest, AReportThatCannotBeWrittenLeavesNothingPending) {
  unit::FaultSession faults;
  faults.FailWrites("<stdout>");
  unit::OutputMark mark;
  WriteRuntimeErrorReport(101, {0x0000, 0x0041});
  EXPECT_EQ(mark.Since(), "");
  EXPECT_FALSE(IoResultPending());
}

}  // namespace
