/*
 * Hands out memory from one fixed arena. HeapAllocate first reuses a released block of the same
 * rounded size, and otherwise raises the high-water mark. HeapRelease puts a block on the list for
 * its size; neighbouring blocks are not merged.
 */
#include "driver/heap_budget.h"

#include <array>

namespace {

constexpr std::size_t kGranule = 8;
constexpr std::size_t kSizeClasses = 64;  // free lists for blocks up to 512 bytes

struct FreeBlock {
  FreeBlock* next;
};

struct HeapState {
  alignas(std::max_align_t) unsigned char arena[kHeapBudgetBytes];
  std::size_t used = 0;           // bytes below the high-water mark
  std::size_t released = 0;       // bytes of released blocks awaiting reuse
  std::array<FreeBlock*, kSizeClasses> free_lists{};
};

HeapState heap;

std::size_t Rounded(std::size_t size_bytes) {
  if (size_bytes == 0) size_bytes = 1;
  return (size_bytes + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void* HeapAllocate(std::size_t size_bytes) {
  std::size_t size = Rounded(size_bytes);
  // 13 bytes round to 16, class 1; 512 bytes give 63, the last class with a list.
  std::size_t size_class = size / kGranule - 1;
  if (size_class < kSizeClasses && heap.free_lists[size_class] != nullptr) {
    FreeBlock* block = heap.free_lists[size_class];
    heap.free_lists[size_class] = block->next;
    heap.released -= size;
    return block;
  }
  // Subtracting cannot wrap, as used never exceeds the budget.
  if (size > kHeapBudgetBytes - heap.used) return nullptr;
  void* block = heap.arena + heap.used;
  heap.used += size;
  return block;
}

// Needs the size the block was allocated with, since that alone picks the list.
void HeapRelease(void* block, std::size_t size_bytes) {
  if (block == nullptr) return;
  std::size_t size = Rounded(size_bytes);
  std::size_t size_class = size / kGranule - 1;
  if (size_class >= kSizeClasses) return;  // the program never takes such blocks
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = heap.free_lists[size_class];
  heap.free_lists[size_class] = free_block;
  heap.released += size;
}

// Counts released blocks too, so a single request of this size can still fail.
std::int32_t HeapFreeBytes() {
  return static_cast<std::int32_t>(kHeapBudgetBytes - heap.used + heap.released);
}

// Blocks handed out earlier must not be used or released afterwards, as their bytes are given out
// again.
void HeapReset() {
  heap.used = 0;
  heap.released = 0;
  heap.free_lists.fill(nullptr);
}
