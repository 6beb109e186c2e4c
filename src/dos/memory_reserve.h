// The system's memory running out (a limit on the address space, as
// `prlimit --as` or systemd's MemoryMax set it) ends the run with runtime
// error 203, as a full name store does: an allocation that fails throws
// std::bad_alloc, which the run turns into the report.
//
// Throwing takes memory of its own, for the exception object. The C++
// runtime keeps a pool for that, made when the process starts; a process
// that starts with too little memory for the pool has none. So a reserve is
// taken before anything else and given back to the allocator just before the
// first failed allocation throws: the exception is made from it, and the
// report after it has room too.
//
//   if (!TakeMemoryReserve()) ... report 203 without allocating anything ...
//   try { ... the run ... } catch (const std::bad_alloc&) { ... 203 ... }
#pragma once

#include <cstddef>

// The reserve's size: far more than an exception object and the report.
inline constexpr std::size_t kMemoryReserveBytes = 16 * 1024;

// Takes the reserve and installs the allocation-failure handler that gives
// it back and throws std::bad_alloc. False when even the reserve cannot be
// had: no allocation may then be tried. Taking it again while it is held
// does nothing.
bool TakeMemoryReserve();
