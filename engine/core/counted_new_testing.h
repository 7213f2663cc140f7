#pragma once
// Counts the heap allocations a benchmark's code makes, by replacing the global operator new.
// Include it in exactly one source file of a benchmark program; read the count with
// core::testing::allocations().
#include <atomic>
#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free themselves; g++ cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace core::testing {
inline std::atomic<long long> gAllocations{0};
inline long long allocations() { return gAllocations.load(); }
}  // namespace core::testing

void* operator new(std::size_t n) {
  core::testing::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  core::testing::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
