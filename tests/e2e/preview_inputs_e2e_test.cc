// The preview's test inputs, tests/view/data/worked_example_colour.txt and
// worked_example_plain.txt, are what candles5 writes for the Lakeside board
// with colour on and off. A change to the bulletin shows here first; with
// CANDLES_WRITE_PREVIEW_INPUTS=1 in the environment the test writes the
// program's bulletins there instead (then review the preview's golden
// outputs under tests/view/golden).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/board_test.h"
#include "support/lakeside_board.h"

#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree"
#endif

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// candles5 on the Lakeside board.
class PreviewInputsTest : public BoardTest {};

TEST_F(PreviewInputsTest, AreCandles5sLakesideBulletins) {
  const char* rewrite = std::getenv("CANDLES_WRITE_PREVIEW_INPUTS");
  WriteUsers(LakesideUsers());
  for (bool colour : {true, false}) {
    ConfigLines config;
    config.colour_flag = colour ? "Y" : "N";
    WriteConfig(config);
    board_.Remove("BDAY.TXT");

    RunResult run = Run();

    ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run);
    std::string bulletin = board_.Read("BDAY.TXT");
    EXPECT_EQ(bulletin, LakesideBulletin(colour));
    std::string path = std::string(CANDLES_SOURCE_DIR) + "/tests/view/data/worked_example_" +
                       (colour ? "colour" : "plain") + ".txt";
    if (rewrite != nullptr && std::string(rewrite) == "1") {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bulletin;
    }
    EXPECT_EQ(ReadFile(path), bulletin)
        << path << " is not candles5's bulletin for the Lakeside board; write it again with "
        << "CANDLES_WRITE_PREVIEW_INPUTS=1";
  }
}

}  // namespace
