#include "dos/heap_budget.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "dos/session_part.h"

namespace {

constexpr std::size_t kGranule = 8;

// The budget of the current session.
struct HeapState : SessionPart {
  static constexpr PartSlot kSlot = PartSlot::kHeap;
  static constexpr std::size_t kSizeClasses = 64;  // free lists for blocks up to 512 bytes
  // The budget's bytes come from the host's heap a chunk at a time, as the
  // lists grow: a small board never takes the whole budget's memory.
  static constexpr std::size_t kChunkBytes = 8192;
  struct FreeBlock {
    FreeBlock* next;
  };
  std::vector<std::unique_ptr<unsigned char[]>> chunks;
  unsigned char* chunk_next = nullptr;  // the unused rest of the last chunk
  std::size_t chunk_left = 0;
  std::size_t used = 0;      // bytes below the high-water mark
  std::size_t released = 0;  // bytes of released blocks awaiting reuse
  std::array<FreeBlock*, kSizeClasses> free_lists{};
};

const bool kHeapStateRegistered = RegisterSessionPart<HeapState>();

std::size_t Rounded(std::size_t size_bytes) {
  if (size_bytes == 0) size_bytes = 1;
  return (size_bytes + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void* HeapAllocate(std::size_t size_bytes) {
  HeapState& heap = CurrentPart<HeapState>();
  std::size_t size = Rounded(size_bytes);
  std::size_t size_class = size / kGranule - 1;
  if (size_class < HeapState::kSizeClasses && heap.free_lists[size_class] != nullptr) {
    HeapState::FreeBlock* block = heap.free_lists[size_class];
    heap.free_lists[size_class] = block->next;
    heap.released -= size;
    return block;
  }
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
  HeapState& heap = CurrentPart<HeapState>();
  std::size_t size = Rounded(size_bytes);
  std::size_t size_class = size / kGranule - 1;
  if (size_class >= HeapState::kSizeClasses) return;  // the program never takes such blocks
  auto* free_block = static_cast<HeapState::FreeBlock*>(block);
  free_block->next = heap.free_lists[size_class];
  heap.free_lists[size_class] = free_block;
  heap.released += size;
}

std::int32_t HeapFreeBytes() {
  const HeapState& heap = CurrentPart<HeapState>();
  return static_cast<std::int32_t>(kHeapBudgetBytes - heap.used + heap.released);
}
