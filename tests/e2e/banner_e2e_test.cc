// The banner's writes are tested: a console that cannot be written ends the
// run at once with the runtime error report and its code as the exit code.
#include <gtest/gtest.h>

#include "support/board_test.h"

namespace {

class BannerTest : public EditionTest {};

TEST_P(BannerTest, ConsoleOnAFullDeviceEndsWithRuntimeError101) {
  WriteConfig();
  WriteUsers({{"JOHN DOE", "", "05/03/60", 10}});
  RunOptions options;
  options.stdout_to_dev_full = true;
  RunResult run = Run({}, kFriday3May1996, options);
  EXPECT_EQ(run.exit_code, 101);
  // The run ended in the banner: nothing of the bulletin run was done.
  EXPECT_FALSE(board_.Exists("BDAY.TXT"));
}

TEST_P(BannerTest, ConfigurationErrorShowsOnlyTheBannerAndItsMessage) {
  RunResult run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, ExpectedBanner(Program()) +
                            "\r\nError:  configuration file candles.cfg does not exist!\r\n");
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(BannerTest);

}  // namespace
