/*
 * Hands out blocks from a fixed budget held in the session. A request first takes a released block
 * of its own size class; otherwise it is cut from the current chunk and charged to the budget.
 * Released blocks stay charged in `used` and are counted in `released` as well, so the free total
 * needs both.
 */
#include "dos/heap_budget.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "dos/session_state.h"

namespace {

constexpr std::size_t kGranule = 8;

std::size_t Rounded(std::size_t size_bytes) {
  if (size_bytes == 0) size_bytes = 1;
  return (size_bytes + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void* HeapAllocate(std::size_t size_bytes) {
  HeapState& heap = CurrentSession().heap;
  std::size_t size = Rounded(size_bytes);
  // A request of 13 bytes is rounded to 16 and falls in class 1; 8 bytes give class 0.
  std::size_t size_class = size / kGranule - 1;
  if (size_class < HeapState::kSizeClasses && heap.free_lists[size_class] != nullptr) {
    HeapState::FreeBlock* block = heap.free_lists[size_class];
    heap.free_lists[size_class] = block->next;
    heap.released -= size;
    return block;
  }
  // `used` never exceeds the budget, so this subtraction cannot wrap, while adding `size` to
  // `used` could.
  if (size > kHeapBudgetBytes - heap.used) return nullptr;
  if (size > heap.chunk_left) {
    std::size_t chunk_bytes = std::max(HeapState::kChunkBytes, size);
    // A host out of memory cannot supply the budget either.
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[chunk_bytes]);
    if (!chunk) return nullptr;
    heap.chunks.push_back(std::move(chunk));
    heap.chunk_next = heap.chunks.back().get();
    heap.chunk_left = chunk_bytes;
  }
  void* block = heap.chunk_next;
  heap.chunk_next += size;
  heap.chunk_left -= size;
  heap.used += size;
  return block;
}

void HeapRelease(void* block, std::size_t size_bytes) {
  if (block == nullptr) return;
  HeapState& heap = CurrentSession().heap;
  std::size_t size = Rounded(size_bytes);
  std::size_t size_class = size / kGranule - 1;
  if (size_class >= HeapState::kSizeClasses) return;  // the program never takes such blocks
  auto* free_block = static_cast<HeapState::FreeBlock*>(block);
  // The link overwrites the block's first bytes, so its old contents are lost on release.
  free_block->next = heap.free_lists[size_class];
  heap.free_lists[size_class] = free_block;
  heap.released += size;
}

std::int32_t HeapFreeBytes() {
  const HeapState& heap = CurrentSession().heap;
  return static_cast<std::int32_t>(kHeapBudgetBytes - heap.used + heap.released);
}
