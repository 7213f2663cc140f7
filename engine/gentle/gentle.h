#pragma once
// Letting heavy background work yield to the photographer.
#include "core/hold.h"

namespace gentle {

struct endWork {
  void operator()() const;
};
// A stretch of background work, ended once, at the latest when it goes out of scope.
using WorkHold = core::Hold<endWork>;

struct restorePriority {
  int before;
  void operator()() const;
};
// A lowered thread priority, restored once, at the latest when it goes out of scope; it must be
// released on the thread that called Thread.
using ThreadHold = core::Hold<restorePriority>;

// Marks a stretch of background work.
WorkHold Work();
// How many stretches are in progress (for tests).
int InProgress();

// Lowers the calling thread to the background class. Call it only on a thread made for the
// work: Linux lets a thread lower its priority but not raise it again without privilege, so a
// shared thread would stay slow.
ThreadHold Thread();

// The three system calls behind Thread: the current class, lowering to the background class
// (0 on success), and setting a class back.
int current();
int utility();
void back(int cls);

}  // namespace gentle
