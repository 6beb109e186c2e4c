/*
 * Checks the wording of a runtime error and the way it ends a run. RuntimeErrorText builds the
 * line, WriteRuntimeErrorReport sends it to standard output with CR LF added, and RuntimeError
 * turns number and place into an Outcome whose exit code is the number.
 */
#include "dos/runtime_error.h"

#include <gtest/gtest.h>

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

TEST(WriteRuntimeErrorReportTest, TheOutcomeCarriesTheNumberAsTheExitCode) {
  Outcome outcome = RuntimeError(203, kHeapBudgetPlace);
  EXPECT_FALSE(outcome.GoesOn());
  EXPECT_EQ(outcome.end, RunEnd::kRuntimeError);
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_EQ(outcome.place.offset, 0x0012);
}

}  // namespace
