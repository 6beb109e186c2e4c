#include "dos/heap_budget.h"

#include <algorithm>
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
  // The budget's bytes come from the host's heap a chunk at a time, as the
  // lists grow: a small board never takes the whole budget's memory.
  static constexpr std::size_t kChunkBytes = 8192;
  std::vector<std::unique_ptr<unsigned char[]>> chunks;
  unsigned char* chunk_next = nullptr;  // the unused rest of the last chunk
  std::size_t chunk_left = 0;
  std::size_t used = 0;  // bytes handed out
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

std::int32_t HeapFreeBytes() {
  const HeapState& heap = CurrentPart<HeapState>();
  return static_cast<std::int32_t>(kHeapBudgetBytes - heap.used);
}
