#pragma once
// Counts the heap a test or benchmark program's code takes, by replacing the global operator new:
// how many allocations were made, and how many bytes are held and were held at the most. Include
// it in exactly one source file of a test or benchmark program; read the counts with
// core::testing::allocations(), heldBytes() and mostHeldBytes().
//
// Held bytes are the heap given out and not yet freed. Unlike the resident memory, they read the
// same under the address sanitizer, whose quarantine keeps freed blocks resident on purpose.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free themselves; g++ cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace core::testing {
inline std::atomic<long long> gAllocations{0};
inline std::atomic<long long> gHeld{0};
inline std::atomic<long long> gMostHeld{0};
inline long long allocations() { return gAllocations.load(); }
inline long long heldBytes() { return gHeld.load(); }
// The most held since the last call of forgetMostHeld() (or since the start).
inline long long mostHeldBytes() { return gMostHeld.load(); }
inline void forgetMostHeld() { gMostHeld.store(gHeld.load()); }

inline void* noteTaken(void* p) {
  if (!p) return p;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const long long size = static_cast<long long>(malloc_usable_size(p));
  const long long now = gHeld.fetch_add(size, std::memory_order_relaxed) + size;
  long long most = gMostHeld.load(std::memory_order_relaxed);
  while (now > most && !gMostHeld.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
  }
  return p;
}
inline void freeNoted(void* p) {
  if (!p) return;
  gHeld.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace core::testing

void* operator new(std::size_t n) {
  if (void* p = core::testing::noteTaken(std::malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return core::testing::noteTaken(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { core::testing::freeNoted(p); }
void operator delete[](void* p) noexcept { core::testing::freeNoted(p); }
void operator delete(void* p, std::size_t) noexcept { core::testing::freeNoted(p); }
void operator delete[](void* p, std::size_t) noexcept { core::testing::freeNoted(p); }
