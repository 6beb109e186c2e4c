#include "dos/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace {

void* g_reserve = nullptr;

// The first failure frees the reserve, so that the exception it throws and
// the run's end find memory; a later one throws into whatever is left.
void OnAllocationFailure() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool TakeMemoryReserve() {
  if (g_reserve == nullptr) {
    g_reserve = std::malloc(kMemoryReserveBytes);
    if (g_reserve == nullptr) return false;
  }
  std::set_new_handler(OnAllocationFailure);
  return true;
}
