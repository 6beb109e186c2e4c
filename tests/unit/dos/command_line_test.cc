/*
 * Checks how the arguments of a program become parameters in the DOS manner. Parameters leaves out
 * the program name and splits the rest at blanks and control characters, so the borders the shell
 * drew between arguments do not survive. ParameterAt then picks one by index and limits its
 * length.
 */
#include "dos/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParameterCase {
  std::vector<const char*> arguments;  // after the program name
  const char* first;
};

TEST(FirstParameterTest, Table) {
  const ParameterCase cases[] = {
      {{}, ""},
      {{"bday.cfg"}, "bday.cfg"},
      {{"C:\\BBS\\BDAY.CFG", "EXTRA"}, "C:\\BBS\\BDAY.CFG"},
      {{"a b"}, "a"},                 // one argument, split at its blank
      {{"", "x"}, "x"},               // an empty first argument counts as none
      {{"", ""}, ""},
      {{"   lead"}, "lead"},
      {{"\ttab\tafter"}, "tab"},      // control characters separate too
      {{" ", "  ", "third"}, "third"},
      {{"x\x01y"}, "x"},
      {{"\x82\xC4name"}, "\x82\xC4name"},  // bytes above 0x7F are characters
      {{"Candles.CFG"}, "Candles.CFG"},    // case kept
  };
  for (const ParameterCase& c : cases) {
    // The program name has to lead the array, as in main; without it the first real argument would
    // be skipped.
    std::vector<const char*> argv{"candles5"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    // The brackets make empty arguments visible: {"", "x"} is shown as "[][x]".
    for (const char* a : c.arguments) shown += std::string("[") + a + "]";
    EXPECT_EQ(ParameterAt(Parameters(static_cast<int>(argv.size()), argv.data()), 0).view(),
              c.first)
        << shown;
  }
}

TEST(ParametersTest, EveryParameterInOrder) {
  const struct {
    std::vector<const char*> arguments;
    std::vector<std::string> parameters;
  } cases[] = {
      {{}, {}},
      {{"candles.cfg", "--check"}, {"candles.cfg", "--check"}},
      {{"candles.cfg --check"}, {"candles.cfg", "--check"}},  // one argument, split
      {{"", " a\tb ", "", "c"}, {"a", "b", "c"}},
      {{"my cfgs/night board.cfg"}, {"my", "cfgs/night", "board.cfg"}},
      {{"x", "y"}, {"x", "y"}},  // the blank that joins two arguments parts them
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"candles5"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(Parameters(static_cast<int>(argv.size()), argv.data()), c.parameters)
        << ::testing::PrintToString(c.parameters);
  }
  // The list itself keeps the full 300 characters; the cut to 255 comes with ParameterAt.
  std::string long_argument(300, 'p');
  const char* argv[] = {"candles5", long_argument.c_str()};
  EXPECT_EQ(Parameters(2, argv), std::vector<std::string>{long_argument});
}

TEST(FirstParameterTest, KeepsAtMost255Characters) {
  std::string long_argument(300, 'p');
  const char* argv[] = {"candles5", long_argument.c_str()};
  EXPECT_EQ(ParameterAt(Parameters(2, argv), 0).size(), 255u);
}

// An index past the end gives an empty text, so a caller can ask for a parameter without counting
// them first.
TEST(ParameterAtTest, AnyParameterOrNone) {
  const std::vector<std::string> parameters = {"--check", "bday.cfg"};
  EXPECT_EQ(ParameterAt(parameters, 0).view(), "--check");
  EXPECT_EQ(ParameterAt(parameters, 1).view(), "bday.cfg");
  EXPECT_EQ(ParameterAt(parameters, 2).view(), "");
  EXPECT_EQ(ParameterAt({}, 0).view(), "");
}

}  // namespace
