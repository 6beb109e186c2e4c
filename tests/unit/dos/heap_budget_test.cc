#include "dos/heap_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "host/host.h"
#include "dos/session.h"
#include "unit/unit_support.h"

namespace {

// Each test runs in a session of its own, which starts with the whole
// budget free.

TEST(HeapBudgetTest, TheWholeBudgetIsFreeAtTheStart) {
  EXPECT_EQ(HeapFreeBytes(), 128000);
}

TEST(HeapBudgetTest, Exactly2285BlocksOf50BytesFit) {
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 2285; ++i) {
    void* block = HeapAllocate(50);
    ASSERT_NE(block, nullptr) << "block " << i + 1;
    blocks.push_back(static_cast<unsigned char*>(block));
  }
  EXPECT_EQ(HeapFreeBytes(), 128000 - 2285 * 56);  // 40 bytes left
  EXPECT_EQ(HeapAllocate(50), nullptr) << "the 2286th block";
  EXPECT_EQ(HeapFreeBytes(), 40);

  // The blocks are distinct, 8-byte aligned and do not overlap.
  std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), blocks.size());
  unsigned char* previous = nullptr;
  for (unsigned char* block : distinct) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    if (previous != nullptr) {
      EXPECT_GE(block - previous, 56);
    }
    previous = block;
  }
  // Every byte of every block can be written (ASan checks the arena bounds).
  for (unsigned char* block : blocks) {
    for (int i = 0; i < 50; ++i) block[i] = 0xAB;
  }
}

TEST(HeapBudgetTest, BlocksAreTakenInMultiplesOf8Bytes) {
  const struct {
    std::size_t request;
    std::int32_t taken;
  } cases[] = {{1, 8}, {7, 8}, {8, 8}, {9, 16}, {50, 56}, {56, 56}, {57, 64}};
  for (const auto& c : cases) {
    DosSession fresh(unit::TestHost());
    ASSERT_NE(HeapAllocate(c.request), nullptr) << c.request;
    EXPECT_EQ(HeapFreeBytes(), 128000 - c.taken) << c.request;
  }
}

TEST(HeapBudgetTest, TheWholeBudgetAsOneBlock) {
  EXPECT_NE(HeapAllocate(128000), nullptr);
  EXPECT_EQ(HeapFreeBytes(), 0);
  EXPECT_EQ(HeapAllocate(1), nullptr);
  DosSession fresh(unit::TestHost());
  EXPECT_EQ(HeapAllocate(128001), nullptr);
  EXPECT_EQ(HeapFreeBytes(), 128000);
}

}  // namespace
