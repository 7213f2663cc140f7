#include "memory/memory.h"

#include <malloc.h>

#include <mutex>

namespace memory {
namespace {

// glibc's default trim threshold; the allocator gives no way to read the value in force, so
// this package keeps the one it last set.
constexpr size_t kDefaultTrim = 128 * 1024;
// While held, free memory above this at the top of the heap goes back to the system at once.
constexpr size_t kTightTrim = 16 * 1024;

std::mutex mu;
int holds = 0;
size_t current = kDefaultTrim;
size_t saved = kDefaultTrim;

}  // namespace

Hold Tight() {
  {
    std::lock_guard lock(mu);
    if (holds == 0) {
      saved = current;
      current = kTightTrim;
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTightTrim));
    }
    ++holds;
  }
  return Hold(endTight{});
}

void endTight::operator()() const {
  std::lock_guard lock(mu);
  --holds;
  if (holds == 0) {
    current = saved;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(saved));
  }
}

void HandBack() { malloc_trim(0); }

size_t TrimTarget() {
  std::lock_guard lock(mu);
  return current;
}

int Holds() {
  std::lock_guard lock(mu);
  return holds;
}

}  // namespace memory
