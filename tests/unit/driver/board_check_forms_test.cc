// The problems --check can report are the ones its manual page lists: each
// form stands on a line of its own in the page's source, as it is printed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "driver/board_check.h"

#ifndef CANDLES_SOURCE_DIR
#error "CANDLES_SOURCE_DIR must name the source tree (for the manual page)"
#endif

namespace {

TEST(CheckProblemFormsTest, EachIsListedInTheManualPage) {
  std::ifstream page(std::string(CANDLES_SOURCE_DIR) + "/man/candles5.1");
  ASSERT_TRUE(page) << "man/candles5.1";
  std::set<std::string> lines;
  for (std::string line; std::getline(page, line);) lines.insert(line);
  std::set<std::string_view> seen;
  for (std::string_view form : CheckProblemForms()) {
    EXPECT_TRUE(lines.count(std::string(form)) == 1) << "not in man/candles5.1: " << form;
    EXPECT_TRUE(seen.insert(form).second) << "listed twice: " << form;
  }
  EXPECT_GE(seen.size(), 20u);
}

}  // namespace
