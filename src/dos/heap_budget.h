// The heap budget: a fixed 128,000 bytes from which the name-list nodes are
// taken. Blocks are handed out in multiples of 8 bytes and stay taken until
// the session ends: a run takes all its nodes during the scan and none once
// it has emptied its lists, so no block is given back one by one. Each
// session starts with the whole budget free.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kHeapBudgetBytes = 128000;

// A block of `size_bytes` (rounded up to a multiple of 8), or nullptr when
// the budget cannot supply it.
void* HeapAllocate(std::size_t size_bytes);

// Bytes of the budget not handed out.
std::int32_t HeapFreeBytes();
