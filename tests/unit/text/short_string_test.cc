#include "text/short_string.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortStringTest, AssignmentCutsToCapacity) {
  ShortString<3> s("ABCDE");
  EXPECT_EQ(s.view(), "ABC");
}

}  // namespace
