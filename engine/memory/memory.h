#pragma once
// Keeping the process's memory tight while large jobs run, and handing freed memory back.
#include <cstddef>

#include "core/hold.h"

namespace memory {

struct endTight {
  void operator()() const;
};
// One hold on the tighter target; released once, at the latest when it goes out of scope.
using Hold = core::Hold<endTight>;

// Holds a tighter trimming target for the allocator until the last hold is released.
Hold Tight();
// Returns as much freed memory to the operating system as possible.
void HandBack();

// The allocator's trim threshold in force now (for tests and logs).
size_t TrimTarget();
// How many holds are open now.
int Holds();

}  // namespace memory
